#pragma once

// Module 2: a variant-E character that has acted of late and stands close to its primary
// target moves or turns toward its target point and lets its slot-22 component carry out the
// close action. One retry time shared by every module 2 spaces their activations: while one
// runs no other may start. It also tells the component where to aim at a moving target and
// whether another character stands in the line.

#include <atomic>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class KnowledgeEntryBase;

class BehaviourModule2 : public BehaviourModule {
public:
    static constexpr const char* kName = "close approach";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr int32_t kActivityMode = 2;
    // A retry time further ahead than this is stale.
    static constexpr int64_t kStaleRetrySeconds = 600;
    // A record this old is aimed at where it was.
    static constexpr int64_t kOldRecordSeconds = 300;
    // The next attempt after an end: now + (r x A + B) seconds.
    static constexpr float kRetrySpanA = 60.0f;
    static constexpr float kRetryBaseB = 30.0f;
    // The move's probe along the character's motion, and the distance inside which the move
    // no longer turns the character.
    static constexpr float kProbeLength = 3.0f;
    static constexpr float kSmallMotion = 0.1f;
    static constexpr float kFacingDistance = 2.0f;
    static constexpr float kVelocityDivisor = 1.0f;
    // The line test: its origin raised by the aim query, the radius of a blocking body, and
    // the length below which a segment is a point.
    static constexpr Vec4 kOriginVector{0.0f, 1.5f, 0.0f, 0.0f};
    static constexpr Vec4 kRadiusVector{0.5f, 0.5f, 0.5f, 0.0f};
    static constexpr float kShortSegment = 1.0e-3f;
    // The shared retry time's two reserved values: not set (any module 2 may start), and the
    // stamp a running module 2 holds (none may).
    static constexpr GameTime kUnsetAttempt = kZeroTime;
    static constexpr GameTime kNeverAttempt = kNeverTime;
    static const StateDescriptor kMoveState;
    static const StateDescriptor kActionState;

    BehaviourModule2() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    void EnterMoveState();
    void EnterActionState();
    void RequestStop() { moduleFlags |= kStopRequested; }
    bool IsIn(const StateDescriptor* state) const;
    // Where the slot-22 component aims at the record's subject: where the record places it,
    // led by its motion unless the record is 300 s old or older.
    Vec4* PredictAimPoint(Vec4* out, const KnowledgeEntryBase* record) const;
    // Whether a live character that is not hostile to the owner stands in the line from start
    // to end.
    bool IsSegmentBlocked(const Vec4& start, const Vec4& end, int32_t extra) const;

    void MoveEnter();
    bool MoveTick();
    void ActionExit();
    bool ActionTick();
    void AimComponent();

    // The earliest time any module 2 may activate; characters tick on the frame's workers.
    static std::atomic<GameTime> nextAttemptTime;

    EntityHandle targetHandle;
    Vec4 targetPoint{};
    uint8_t moduleFlags = 0;
};
