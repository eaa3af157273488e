#pragma once

// The interaction-point tour task: a character walks to a free interaction point of one kind
// near it, performs its action there, and goes on to the next, for a random number of visits
// within a random total time. While the character roams its clock and visits start afresh
// every tick, so the tour lasts as long as the roaming.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/location_ref.h"
#include "tasks/state_task.h"

class Character;
class MoveToTask;

struct Task934BParams {
    static constexpr uint64_t kTypeId = 0x934b13132ef31d07;
    uint64_t type = kTypeId;
    LocationRef location;  // the centre of the tour
    uint8_t startActing = 0;
    uint8_t actOnArrival = 1;
    float minDuration = 30.0f;  // seconds
    float maxDuration = 60.0f;
    uint32_t minVisits = 1;  // callers keep maxVisits >= minVisits
    uint32_t maxVisits = 2;
    float nearRadius = 8.0f;
    float farRadius = 15.0f;
    float locationRadius = -1.0f;
    int32_t pointKind = 74;
    int32_t moveMode = 0;
    // The defaults, then the location.
    static Task934BParams* Init(Task934BParams* params, const LocationRef& location);
};

class Task934B : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task934BParams::kTypeId;
    static constexpr uint64_t kNoFreePoint = 0x61fa32ceec479b5f;
    // The controller slot 2 takes for the tour, and the one each walk carries.
    static constexpr uint64_t kTourController = 0x176112caa3b9e8c;
    // What a roaming character's walks carry as their group state.
    static constexpr uint64_t kRoamingGroupState = 0xf5188d6dcdba2823;
    static constexpr int32_t kActionMode = 5;
    // The interaction mode in which the character keeps its action mode.
    static constexpr int32_t kKeepModeInteraction = 1;
    // 150 clock units.
    static constexpr GameTime kNearCheckSpan = 0x9600000000;
    static constexpr float NearPathLength = 1.0f;
    static constexpr float StopBlend = 0.2f;

    explicit Task934B(const Task934BParams* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void StartRunner() override;
    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    size_t GetStateBlockSize() const override;
    void EnterWalkState();
    void EnterActState(uint8_t act);
    // The tour's time and visit counts as two text lines over the character, its near and far
    // radii around it and the location's radius around the location.
    void DrawDebug() const;

    Character* OwnerCharacter() const;
    MoveToTask* MoveSubTask() const;

    Task934BParams params;
    GameTime startTime = 0;
    float duration = 0.0f;  // seconds
    int32_t visits = 0;
    int32_t visitsLeft = 0;
    uint8_t pointTaken = 0;
    LocationRef currentLocation;
};
