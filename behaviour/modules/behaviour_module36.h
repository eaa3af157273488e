#pragma once

// Module 36: keeps a character with the distinguished character, its leader. While nothing
// stops it, it follows the leader with move-to tasks; while a stop reason holds it waits, and
// may walk to and hold an interaction point near the leader; within a distance band it engages
// the leader; it may join an allied character standing near the leader; and it runs the event
// its tracker prepared. Far from the leader it keeps a far mode that widens its searches.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/core/game_time.h"
#include "engine/world/location_ref.h"

class Character;
struct StateDescriptor;

class BehaviourModule36 : public BehaviourModule {
public:
    static constexpr const char* kName = "leader follow";
    // Bits of followFlags.
    static constexpr uint8_t kPointAccepted = 0x01;
    static constexpr uint8_t kFarMode = 0x02;
    static constexpr uint8_t kSwitchRequested = 0x04;

    static constexpr uint64_t kEngageTask = 0xd8285c5e62d1e3ca;
    static constexpr uint64_t kEngageRecord = 0x9800d537e58f9ceb;
    static constexpr uint64_t kEventTask = 0x51faf47de841adef;
    static constexpr uint64_t kFollowController = 0xa1b073aa819d8bc9;
    static constexpr uint64_t kJoinController = 0x2118ed24947fa80b;
    static constexpr uint64_t kKeyedTask = 0x102e794c13240795;
    static constexpr uint64_t kKeyedTaskValue = 0xcca7f59aef6334b2;
    static constexpr uint64_t kNoCrowdKey = 0xd99e026ed62e5812;
    static constexpr int32_t kControllerSlot = 6;
    // Stop reasons.
    static constexpr int32_t kReasonNone = 0;
    static constexpr int32_t kReasonHeld = 4;
    static constexpr int32_t kReasonFar = 9;

    // Time spans, in clock units.
    static constexpr GameTime kHeldSpan = 0x3a200000000;        // 930 s
    static constexpr GameTime kShortHeldSpan = 0x14a00000000;   // 330 s
    static constexpr GameTime kFirstStampSpan = 0x25800000000;  // 600 s
    static constexpr GameTime kContactSpan = 0x12c00000000;     // 300 s
    static constexpr GameTime kContactShortSpan = 0x27600000000;
    static constexpr GameTime kPairSpan = 0x4b000000000;       // 1200 s
    static constexpr GameTime kPairShortSpan = 0x3c000000000;  // 960 s
    static constexpr GameTime kEngageAge = 0x25800000000;      // 600 s
    static constexpr GameTime kReactionQuiet = 0x1c200000000;  // 450 s
    static constexpr GameTime kPaceQuiet = 0x2d00000000;       // 45 s
    static constexpr GameTime kJoinCooldown = 0x5dc00000000;   // 1500 s
    static constexpr GameTime kJoinReport = 0x177000000000;    // 6000 s
    static constexpr GameTime kNearStale = 0x232800000000;     // 9000 s
    static constexpr GameTime kLinkSpan = 0x12c00000000;       // 300 s
    static constexpr GameTime kAlertStale = 0x70800000000;     // 1800 s

    // Tuning (distances in metres, times in seconds).
    static constexpr float kUnit = 1.0f;
    static constexpr float kDefaultBlendTime = 0.5f;
    static constexpr float kArriveRadius = 1.0f;
    static constexpr float kFollowWaitA = 20.0f;
    static constexpr float kFollowWaitB = 40.0f;
    static constexpr float kFollowWaitAllyA = 40.0f;
    static constexpr float kFollowWaitAllyB = 80.0f;
    static constexpr float kContactValueMin = 0.6f;
    static constexpr float kContactValueMinShort = 0.4f;
    static constexpr float kContactCalm = 0.2f;
    static constexpr float kLeaderRangeSq = 900.0f;
    static constexpr float kCrowdRangeSq = 9.0f;
    static constexpr float kCrowdRangeShortSq = 4.0f;
    static constexpr float kWalkRangeSq = 36.0f;
    static constexpr float kFarBandLow = 12.0f;
    static constexpr float kFarBandHigh = 18.0f;
    static constexpr float kFarEnter = 25.0f;
    static constexpr float kFarLeave = 15.0f;
    static constexpr float kFarDelaySpread = 5.0f;
    static constexpr float kFarDelayBase = 10.0f;
    static constexpr float kNearLeader = 4.0f;
    static constexpr float kPaceStiffness = 4.0f;
    static constexpr float kPacePenalty = 2.0f;
    static constexpr float kPaceBonus6 = 2.0f;
    static constexpr float kPointKind6NearSq = 4.0f;
    static constexpr float kPointNearSq = 25.0f;
    static constexpr float kPaceWalk = 0.3f;
    static constexpr float kPaceRun = 0.6f;
    static constexpr float kPoseFar = 10.0f;
    static constexpr float kPoseNearValue = 1.0f;
    static constexpr float kPoseFarValue = 4.0f;
    static constexpr float kEngageMin = 2.0f;
    static constexpr float kEngageMax = 8.0f;
    static constexpr float kEngageFactor = 1.5f;
    static constexpr float kPointRange = 1.5f;
    static constexpr uint64_t kFollowMoveKey = 0x36f011035e1d0001;
    static constexpr float kLeaderRunSpeed = 3.0f;
    static constexpr float kFollowBreak = 40.0f;
    static constexpr float kStandA = 5.0f;
    static constexpr float kStandB = 4.0f;
    static constexpr float kPointScoreMin = 0.5f;
    static constexpr float kCrowdInit = 1.0e6f;
    static constexpr float kHeightWeight = 2.0f;
    static constexpr float kReachCap = 0.9f;
    static constexpr float kReachScale = 3.0f;
    static constexpr float kCrowdNear = 40.0f;
    static constexpr float kEyeOffset = 1.6f;  // the height a crowd's line of sight starts at
    static constexpr float kScoreMin = 0.2f;
    static constexpr float kScoreMinFar = 0.1f;
    static constexpr float kRetryBase = 60.0f;
    static constexpr float kRetryExp = 2.0f;
    static constexpr float kLeaderMoved = 3.0f;
    static constexpr float kRatioMax = 2.0f;
    static constexpr float kFoundMin = 0.3f;
    static constexpr float kLeaderFar = 10.0f;
    static constexpr float kIdleNear = 0.5f;
    static constexpr float kIdleShort = 12.0f;
    static constexpr float kIdleLong = 30.0f;
    static constexpr float kCrowdMin = 1.0f;
    static constexpr float kCrowdMax = 2.0f;
    // Placement.
    static constexpr float kGoalLift = 0.5f;
    static constexpr float kGoalRayLength = 6.0f;
    static constexpr float kGoalMin = 2.0f;
    static constexpr float kGoalNeighbourMin = 1.0f;
    static constexpr float kGoalLeaderMin = 5.0f;
    static constexpr float kGoalFacing = 0.7f;
    static constexpr float kGoalFar = 15.0f;
    static constexpr float kGoalScale = 1.5f;
    static constexpr float kHoldRadius = 2.0f;
    static constexpr float kHoldSMin = 3.0f;
    static constexpr float kHoldSMax = 5.0f;  // shares kGoalLeaderMin's value
    static constexpr float kHoldRatio = 20.0f;
    static constexpr float kHoldMargin = 6.0f;
    static constexpr uint64_t kDetourResult = 0xc4981d6456152913;
    static constexpr float kHoldEndRadius = 0.75f;
    static constexpr float kHoldFactor = 2.0f;
    static constexpr float kHoldSwitch = 1.5f;
    static constexpr float kTrackRange = 5.0f;
    static constexpr float kJoinLeaderNear = 6.0f;
    static constexpr float kJoinRange = 20.0f;
    // The join spot: the pair ages allowed near and far (seconds, sharing kIdleShort's and
    // kGoalMin's values), the ring of 16 directions around the joined character, the path caps,
    // and the cost terms of facing and turning.
    static constexpr float kJoinNavNear = kLeaderFar;
    static constexpr float kJoinAgeNear = kIdleShort;
    static constexpr float kJoinAgeFar = kGoalMin;
    static constexpr float kMinMoveSpeed = 0.5f;
    static constexpr float kLookAhead = 2.0f;
    static constexpr float kJoinDistLo = 2.0f;
    static constexpr float kJoinDistHi = 10.0f;
    static constexpr float kJoinRingMax = kHoldRatio;
    static constexpr float kJoinAngleStepA = 22.5f;
    static constexpr float kJoinAngleStepB = 0.017453292f;  // degrees to radians
    static constexpr float kJoinMinSpacing = 0.5f;
    static constexpr float kJoinCapKnownTracked = 30.0f;
    static constexpr float kJoinCapKnown = 25.0f;
    static constexpr float kJoinCapTracked = 25.0f;
    static constexpr float kJoinRadiusA = 0.5f;
    // The last stretch of the way to a join spot that may cross a probe region: tracked (the
    // same value as kCrowdNear) or not.
    static constexpr float kJoinTrimTracked = kCrowdNear;
    static constexpr float kJoinTrimFree = 2.0f;
    static constexpr float kFacingLo = -1.0f;
    static constexpr float kFacingHiA = 4.0f;
    static constexpr float kFacingHiB = kHoldMargin;
    static constexpr float kTurnPenalty = kGoalMin;
    static constexpr float kTurnDot = 0.5f;
    static constexpr float kNoCost = kCrowdInit;
    static constexpr float kMinDirection = 0.1f;
    static constexpr float kEquipRange = 15.0f;

    BehaviourModule36();

    bool CanActivate(Character* character, uint64_t* outValue) override;
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    uint64_t OnSwitchRequest(Character* character, const char* first, const char* second) override;
    size_t GetLargestStateSize() const override;

    static const StateDescriptor kHoldPointState;
    static const StateDescriptor kWaitState;
    static const StateDescriptor kEngageState;
    static const StateDescriptor kFollowState;
    static const StateDescriptor kJoinState;
    static const StateDescriptor kTrackedEventState;
    bool IsIn(const StateDescriptor* state) const;

    // The distinguished character, when it is a character.
    static Character* GetLeader();
    bool MayFollow(Character* character) const;
    int32_t GetStopReason(Character* character) const;
    int32_t GetStopReasonHeld(Character* character);
    int32_t GetStopReasonShort(Character* character) const;
    int32_t GetStopReasonShortHeld(Character* character);
    void UpdateFarMode(Character* character);
    void UpdateLeaderDistanceFlag(Character* character);
    void UpdateItem(Character* character);
    bool WantsTrackedEvent(Character* character) const;
    const char* DescribeState() const;
    // Copies the tracker's pending event into *out when no event runs and one is pending.
    static bool PendingEventCopy(Character* character, struct Task51FAParams* out);
    void SetPaceFromContact(Character* character);
    void UpdatePace(Character* character, bool closeFlag);
    static void PoseFromLeaderDistance(Character* character, const Character* leader);
    // The linear map of x taking a to c and b to d, clamped to the ends.
    static float MapRange(float a, float b, float c, float d, float x);

    // ---- placement ----
    Character* FindJoinCandidate(Character* character) const;
    bool FindJoinSpot(Character* character, Character* candidate, LocationRef* out, int32_t* direction) const;
    void UpdateGoalSpot(Character* character);
    static bool JoinAvailable(const Character* character, const Character* other);
    bool TrackedAvailable(Character* character, bool requireOnly) const;

    GameTime Now() const;
    GameTime Seconds(float seconds) const;
    void SwitchTo(const StateDescriptor* state);

    GameTime reasonStamp = kNeverTime;
    GameTime nearStamp = 0;
    LocationRef joinTarget{};
    GameTime joinStamp = 0;
    int32_t joinDirection = 0;
    float paceVelocity = 0.0f;
    int16_t previousZero = 0;
    int16_t currentZero = 0;
    float paceValue = 0.0f;
    float randomBias = 0.0f;
    uint8_t followFlags = 0;
};
