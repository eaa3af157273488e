#pragma once

// The keep-near task: keeps a character near a goal, the position of a target entity (or, while
// none resolves, a goal point of its record), stretched into a goal segment along an offset.
// Each tick it works the goal out again, focuses the character on it and turns the character
// toward its tracked entity while it stands outside the goal radius. Scripts start it with
// their own record, so the record's layout is theirs too. A stop message completes it.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "tasks/state_task.h"

class Character;

struct TaskECC2Params {
    static constexpr uint64_t kTypeId = 0xecc2d5fd9e6cf63c;
    // Bits of flags.
    static constexpr uint8_t kMoveModeOff = 0x01;
    static constexpr uint8_t kMoveModeOn = 0x02;
    static constexpr uint8_t kNoOffset = 0x04;
    static constexpr uint8_t kNodeFlags = 0x07;  // the bits the node keeps
    static constexpr float kDefaultRadius = 6.0f;
    static constexpr float kDefaultMargin = 1.0f;

    uint64_t type = kTypeId;
    EntityHandle target;
    Vec4 goalPoint{};
    Vec4 offset{};
    float radius = kDefaultRadius;
    float margin = kDefaultMargin;
    uint8_t flags = 0;
    int32_t lookMode = 0;  // 1: no turn toward the tracked entity
    static TaskECC2Params* Init(TaskECC2Params* params);
};

class TaskECC2 : public StateTask {
public:
    static constexpr uint64_t kTypeId = TaskECC2Params::kTypeId;
    // Messages.
    static constexpr uint64_t kRadiusQuery = 0x4788108c4389699c;
    static constexpr uint64_t kStopMessage = 0x5f8dcdf58fde240d;
    static constexpr uint64_t kGoalQuery = 0x9bb02ee0c3bd4b75;
    // The target type whose own axes give the goal segment's direction.
    static constexpr uint64_t kAxisTargetType = 0x51b1d213cf0d8072;
    // The engine's near tolerance per component for standing at the goal, and the window after
    // standing there within which the character keeps its own move mode (450 clock units).
    static constexpr Vec4 NearTolerance{2.0f, 2.0f, 2.0f, 0.0f};
    static constexpr GameTime kRecentNearWindow = GameTime{450} << 32;
    // Its x is the along-segment threshold; the whole vector the tolerance for standing at the
    // goal point.
    static constexpr Vec4 AlongThreshold{0.5f, 0.5f, 0.5f, 0.0f};
    static constexpr float OffsetScale = 2.0f;
    static constexpr float OffsetMinLength = 1.0e-4f;  // squared
    static constexpr float ReplyRadiusExtra = 0.5f;
    static constexpr float kFlatMinLength = 1.0e-6f;  // squared, horizontal
    static constexpr float kPointSegment = 1.0e-8f;   // squared: shorter segments are points
    static constexpr Vec4 kGoalTolerance{0.01f, 0.01f, 0.01f, 0.0f};
    static constexpr uint8_t kHintBit = 0x80;
    static constexpr float StopBlend = 0.2f;

    explicit TaskECC2(const TaskECC2Params* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    void OnMessage(NamedMessage* message) override;
    size_t GetStateBlockSize() const override;
    void EnterHoldState();
    void EnterFollowState();

    // goal0 and goal1 in the character's frame, where the character stands at the origin.
    static void ComputeGoal(const Character* character, const TaskECC2Params& record, Vec4* goal0,
                            Vec4* goal1);
    // needsMove := 1 when the character stands farther than radius - margin from the goal
    // segment; untouched for an excluded character. True when it stands farther than
    // radius + margin: then it must walk back.
    static bool ReachTest(const Character* character, const TaskECC2Params& record, uint8_t* needsMove,
                          bool draw);
    // One tick's goal work; true when it started or redirected a walk to the goal.
    static bool Step(TaskECC2* node);
    // Puts the record's goal back to its defaults.
    static void ResetGoal(TaskECC2Params* record);
    static float DistanceToSegment(const Vec4& point, const Vec4& p, const Vec4& q);
    static Vec4 NearestOnSegment(const Vec4& point, const Vec4& p, const Vec4& q);

    Character* OwnerCharacter() const;

    TaskECC2Params params;
    uint8_t stopRequested = 0;
    GameTime lastNearTime = NeverStamp;
};
