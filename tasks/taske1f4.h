#pragma once

// The release task: plays the character's item action (through its action driver, or its
// link component while it is linked to an object) and, once the playing clip reaches its
// release event, releases the character's linked entity toward a target point. It ends when
// the action is over: complete after a release, with a result when there was nothing to
// release.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"
#include "tasks/state_task.h"

class Character;

struct TaskE1F4Params {
    static constexpr uint64_t kTypeId = 0xe1f44014d44a1b51;
    uint64_t type = kTypeId;
    Vec4 targetPoint{};
    uint8_t option = 0;
    uint8_t releaseMode = 0;
    static TaskE1F4Params* Init(TaskE1F4Params* params);
};

class TaskE1F4 : public StateTask {
public:
    static constexpr uint64_t kTypeId = TaskE1F4Params::kTypeId;
    // The character had no linked entity to release.
    static constexpr uint64_t kNothingReleased = 0x6c6555fc79ccebcc;
    // Raised for the character when the release starts.
    static constexpr uint64_t kReleasedEvent = 0x8f75ab3f2f849dd;
    // The clip event at which the release happens.
    static constexpr uint64_t kReleaseClipEvent = 0x94244d2d5ca8b3ec;
    static constexpr uint64_t kSlotController = 0x23dfcc0b7c7bb7dd;
    static constexpr int32_t kControllerSlot = 2;
    // The release is looked for once the watch has lasted this long (3 clock units).
    static constexpr GameTime kWatchDelay = GameTime{3} << 32;
    // A clip whose release event lies before its start releases at this share of the clip;
    // the frame step counts this much toward the release.
    static constexpr float kFallbackEventShare = 0.5f;
    static constexpr float kStepFactor = 1.0f;
    static constexpr float kStopBlend = 0.2f;
    static constexpr size_t kStateBlockSize = 40;
    // Bits of flags.
    static constexpr uint8_t kLinked = 0x01;
    static constexpr uint8_t kOption = 0x02;

    explicit TaskE1F4(const TaskE1F4Params* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    // The runner takes the end state's 8-byte result and starts in the play state.
    void StartRunner() override;
    void EnterInitialState() override { EnterPlayState(); }
    void OnStart() override;
    void OnEnd() override;
    // At least kStateBlockSize, and room for the largest state.
    size_t GetStateBlockSize() const override;
    void EnterPlayState();
    void EnterWatchState();
    void EnterEndState(uint64_t result);

    // Where the released object goes, refreshed while its target moves.
    void SetTargetPoint(const Vec4& point) { params.targetPoint = point; }
    bool IsLinked() const { return (flags & kLinked) != 0; }
    Character* OwnerCharacter() const;

    TaskE1F4Params params;
    uint8_t flags = 0;
};
