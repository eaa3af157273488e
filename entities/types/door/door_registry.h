#pragma once

// The door registry: one object that lists every live swing door and door marker by handle.
// It answers the world's request for the list of doors, picks the door that lies best in
// front of the player, refreshes the point table around doors and draws its lists for
// developers. Doors and markers list themselves at spawn and leave at removal.

#include <atomic>
#include <cstdint>
#include <source_location>

#include "engine/points/point_table.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/slot_pool.h"
#include "engine/world/transform.h"

class WorldEntity;

class DoorRegistry : public PointTableListener {
public:
    static constexpr uint32_t kCapacity = 136;
    static constexpr int32_t kCollectWords = 135;  // 8640 point-table entries
    static constexpr float kCollectionRadius = 4.0f;
    static constexpr float kPointRadius = 3.0f;
    static constexpr float kNearScoringDistance = 12.0f;
    static constexpr float kFarScoringDistance = 1.0f;
    static constexpr float kMaxDirectionScore = 2.0f;
    static constexpr float kTinyLengthSquared = 1.0e-12f;
    static constexpr float kMinimumLengthSquared = 1.0e-8f;
    static constexpr float kMarkerSize = 0.25f;
    static constexpr uint32_t kDoorColour = 0xff007fff;
    static constexpr uint32_t kMarkerColour = 0xff00ffff;

    DoorRegistry();

    static void Init(DoorRegistry* registry);
    static bool AddDoor(DoorRegistry* registry, const EntityHandle& handle);
    static bool AddMarker(DoorRegistry* registry, const EntityHandle& handle);
    static void RemoveDoor(DoorRegistry* registry, const EntityHandle& handle);
    static void RemoveMarker(DoorRegistry* registry, const EntityHandle& handle);
    // Up to n live doors into out; the number stored.
    static int32_t CopyDoors(DoorRegistry* registry, WorldEntity** out, int32_t n);
    static void DrawDebug(DoorRegistry* registry);

    void OnPointEntry(const PointEntry* entry, uint16_t index) override;
    bool FindBestInFront(Transform* out) override;

    // Live listed doors and markers, and how many doors CopyDoors handed out so far.
    static int32_t DoorCount(DoorRegistry* registry);
    static int32_t MarkerCount(DoorRegistry* registry);
    // A door's first real tick came (its pending counter ran out).
    static void NoteReady(DoorRegistry* registry);
    // A door's follow tick played along with its bound character's animation.
    static void NoteFollowStep(DoorRegistry* registry);
    // Logs how many doors left the registry and how many are still listed, once the world's
    // entities are gone.
    static void ReportShutdown(DoorRegistry* registry);
    // Empties both lists (tests and shut-down).
    static void Clear(DoorRegistry* registry);

    SlotPool doors;
    SlotPool markers;
    uint8_t debugDraw = 0;
    RwLock lock;
    uint8_t initialised = 0;
    // What the run summary reports.
    uint64_t doorsAdded = 0;
    uint64_t doorsRefused = 0;
    uint64_t doorsRemoved = 0;
    uint64_t doorsCopied = 0;
    std::atomic<uint64_t> doorsReady{0};
    std::atomic<uint64_t> followSteps{0};
};

DoorRegistry* GetDoorRegistry();
