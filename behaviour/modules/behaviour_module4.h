#pragma once

// Module 4: while a variant-E character has no active primary target but its secondary record
// calls for a follow-up, it heads for the record's subject after a delay that grows with the
// distance (a TaskFC99), tours around it (a Task934B) and visits interaction points of kind 67.
// One member of the group, the one following a subject of the engage class, holds a role.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/world/transform.h"

class KnowledgeEntryBase;

class BehaviourModule4 : public BehaviourModule {
public:
    static constexpr const char* kName = "follow up";
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kReturnedFromTask = 0x02;
    static constexpr uint64_t kFollowRole = 0x2a0c89412e1d5910;
    static constexpr uint64_t kEligibleKind = 0x2e0cb1c10862e622;
    static constexpr uint64_t kFollowEvent = 0xccb41995e7de1fa6;
    static constexpr uint64_t kRefollowMessage = 0xf0caf1d277ffa2b5;
    static constexpr uint64_t kMarkedSubjectKind = 0xb850664a71845585;
    static constexpr uint64_t kPointLookController = 0xe6f6650598473e2b;
    static constexpr int32_t kSelectedEntryKeepingMode = 1;
    static constexpr int32_t kModeCode = 5;
    static constexpr int32_t kPointKind = 67;
    static constexpr int32_t kTypeCodeTakingRoleOnly = 6;
    // The recency test of the triggers: sight level 3 within 300 s.
    static constexpr int32_t kRecencyLevel = 3;
    static constexpr int64_t kRecencySeconds = 300;
    static constexpr int64_t kGiveUpSeconds = 600;
    static constexpr int64_t kPointSearchSeconds = 300;
    static constexpr float kFacingSeconds = 1.5f;
    // The follow's delay: clamp((d - D0) / D1 x L, 0, L) + M for an engage subject + r x R.
    static constexpr float kDelayNear = 5.0f;
    static constexpr float kDelaySpan = 20.0f;
    static constexpr float kDelayLimit = 10.0f;
    static constexpr float kDelayEngage = 4.0f;
    static constexpr float kDelayRandom = 3.0f;
    // The time factor's end value.
    static constexpr float kTimeFactorEnd = 1.0f;
    static const StateDescriptor kFollowState;
    static const StateDescriptor kTaskState;
    static const StateDescriptor kPointState;

    BehaviourModule4() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    bool Update(Character* character) override;
    void End(Character* character) override;
    void OnMessage(Character* character, NamedMessage* message) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    void EnterFollowState();
    void EnterTaskState();
    void EnterPointState();
    void RequestStop() { moduleFlags |= kStopRequested; }
    float GetTimeFactor() const;
    bool IsIn(const StateDescriptor* state) const;

    void FollowEnter();
    bool FollowTick();
    void StartTaskFC99();
    void TaskEnter();
    bool TaskTick();
    void PointEnter();
    bool PointTick();
    void PointExit();
    bool GoToKind67Point();

    uint8_t moduleFlags = 0;
    int32_t savedMode = 0;
    Transform probeTransform{};
    Vec4 secondPosition{};
    int32_t retreatFlag = 0;
    Vec4 targetPosition{};
    GameTime activatedAt = 0;
    GameTime pointStateEnteredAt = 0;  // on the owner's clock
};
