#pragma once

// Module 16: walks its character up to something it knows about: the knowledge record that has
// gone longest without news, or, when the tracked entity's own held item is in another's hands,
// the point between owner and holder nearest the character. Approaching a record with pending
// news also tells the record's subject. Once ended it waits a retry interval before it can
// activate again.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"

class KnowledgeEntryBase;
struct HeldItem;
struct StateDescriptor;

// The character's named settings record of the approach.
struct ApproachSettings {
    float retrySeconds;
    float reachDistance;
    float directDistance;
};

class BehaviourModule16 : public BehaviourModule {
public:
    static constexpr const char* kName = "approach";
    static constexpr uint64_t kNewsMessage = 0x1f3f3d8a3a57fa6a;
    static constexpr uint64_t kApproachController = 0x91dad8e488ad7ddd;
    static constexpr uint64_t kReleaseReason = 0xbd77b654f09802da;
    static constexpr int32_t kControllerSlot = 6;
    static constexpr float kRetryDefault = 10.0f;  // seconds
    static constexpr float kUseShareMax = 0.5f;
    static constexpr float kNearSq = 4.0f;                 // 2 m
    static constexpr float kApproachDirectDefault = 3.0f;  // m
    static constexpr float kApproachReachSqDefault = 100.0f;
    static constexpr float kSubjectMovingSpeed = 1.0f;  // m/s
    static constexpr float kRunDistance = 15.0f;        // m
    static constexpr float kMinSegmentSq = 1e-4f;
    static constexpr float kUnit = 1.0f;
    static constexpr float kDefaultBlendTime = 0.2f;
    // A record about an interaction target counts as this much staler.
    static constexpr GameTime kTargetStampBias = GameTime{60} << 32;
    static constexpr uint64_t kHolderFlag = uint64_t{1} << 4;  // definition flag bits
    static constexpr uint64_t kExcludedFlag = uint64_t{1} << 21;
    static constexpr uint64_t kSharedFlag = uint64_t{1} << 55;
    static constexpr uint8_t kExcludedKind = 20;
    // Request flags of the approach task.
    static constexpr uint8_t kTaskFlagSet = 0x01;
    static constexpr uint8_t kTaskFlagRun = 0x04;

    BehaviourModule16() : BehaviourModule(kName) {}

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static void EnterApproachRecord(BehaviourModule16* module);
    static void EnterApproachItemHolder(BehaviourModule16* module);
    // The primary record, else the newest valid record about a player character; null when none.
    static KnowledgeEntryBase* FindApproachRecord(const Character* character);
    bool IsApproachAllowed(Character* character) const;
    static bool HasItemToApproach(Character* character);
    // The record the approach goes to: of those in a group, the one with the oldest news (a
    // record about an interaction target counts as 60 units staler); ties go to the later one.
    static KnowledgeEntryBase* ChooseStalestRecord(const Character* character);
    // The point of the segment from owner to holder nearest the point: the owner for a
    // degenerate segment.
    static Vec4 NearestOnSegment(const Vec4& point, const Vec4& owner, const Vec4& holder);
    static void ApproachRecord(Character* character);
    static void ApproachItemHolder(Character* character);

    // The class bit of interaction targets (0: no class is one).
    static uint32_t targetClassBit;

    static const StateDescriptor kApproachRecordState;
    static const StateDescriptor kApproachItemHolderState;

    GameTime lastEnd = kNeverTime;
    uint8_t stopRequested = 0;
};
