#pragma once

// Module 46: the working cycle of a character that places markers. It walks to a free point
// of kind 49 and uses it with an item task; between uses it walks to the nearest marker of
// its kind that holds none of its live objects, plays a place action there and spawns an
// object, until it keeps the current tier's number of live objects. At most once every
// 900 s it turns toward its primary record and reacts, and it keeps its mode code at 3 or 2.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class Character;
struct StateDescriptor;

class BehaviourModule46 : public BehaviourModule {
public:
    static constexpr const char* kName = "marker placing";
    static constexpr int32_t kSlotCount = 32;
    static constexpr int32_t kPointKind = 49;
    static constexpr int32_t kUseKind = 13;
    static constexpr uint64_t kMarkerTag = 0x5ce531d1befe9aa;
    static constexpr uint64_t kUseEvent = 0x4c84b88853c72f96;
    static constexpr uint64_t kAnnounceEvent = 0x362143df13f96d85;
    static constexpr uint64_t kPlaceAction = 0x1774e4c8253a973d;
    static constexpr uint64_t kSpawnTypeKey = 0x3294b0889d6034a2;
    static constexpr uint64_t kDefaultSpawnType = 0xed417f0ec4a41b7e;
    static constexpr uint64_t kSpawnSettingsType = 0xd60a56be195dd65a;
    static constexpr uint64_t kSpawnRoleKey = 0x15e921059eff70c9;
    static constexpr GameTime kReactionInterval = 0x38400000000;  // 900 s
    static constexpr GameTime kContactWindow = 0x25800000000;     // 600 s
    static constexpr GameTime kUnseenLimit = 0x38400000000;       // 900 s
    // The reaction gate's facing request, and the direction taken when the record stands
    // on the character.
    static constexpr GameTime kFaceDuration = GameTime{2} << 32;
    static constexpr float kDirectionThreshold = 1.0e-4f;
    // The place action's two durations (seconds) and the spawned object's start axis.
    static constexpr float kPlaceDurations[2] = {0.25f, 0.25f};

    BehaviourModule46() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    // The activation test as a bool.
    bool PermitsAction() override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kPointState;
    static const StateDescriptor kMarkerApproachState;
    static const StateDescriptor kPlaceState;
    static const StateDescriptor kReactState;
    static const StateDescriptor kUsePointState;

    static bool PlacesMarkers(const Character* character);
    // The mode-code rule, unless the react state is current.
    void UpdateModeCode(Character* character);
    // The reaction gate of the point, marker and place ticks: true when it switched to react.
    bool PassReactionGate(Character* character);
    // The point state after a use, or the marker approach once the interval since the last use
    // has passed, while fewer than the tier's number of objects live.
    void ChooseNext(Character* character);
    bool EnoughSpawned() const;
    int32_t CountLive() const;
    bool GoToNearestMarker(Character* character);
    // Spawns and starts the object at the character and records it with the current marker.
    void SpawnObject(Character* character);
    void SwitchTo(const StateDescriptor* state);
    GameTime Now() const;

    EntityHandle spawnedHandles[kSlotCount];
    uint64_t spawnedMarkerKeys[kSlotCount] = {};
    uint64_t currentMarkerKey = 0;
    GameTime reactionStamp = 0;
    GameTime pointUseEndStamp = 0;
    uint8_t stopRequested = 0;
};
