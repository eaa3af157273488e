#pragma once

// Module 34: keeps a variant-D character engaged with the player character. It holds and
// moves between interaction points, approaches the player, follows a related character and
// opens an opportunity task; a time-gated decision, run at every keep-running test, assesses
// the characters of related teams, picks the mode and moves the runner between its states.
// Opportunities of all characters share one cooldown.

#include <cstdint>

#include "behaviour/behaviour_module.h"
#include "engine/interaction/interaction.h"
#include "engine/world/transform.h"

class EventTracker;
struct Camera;
struct EngineObject;
class MoveToTask;
class Task12C1;
struct BallisticEntry;
struct ProfileRecord;

class BehaviourModule34 : public BehaviourModule {
public:
    // The module's name text; its hash is the module's id unless the module sets its own.
    static constexpr const char* kName = "engage player";
    // Decide's answers.
    static constexpr int32_t kNoEngagement = 0;
    static constexpr int32_t kSwitched = 1;
    static constexpr int32_t kNoChange = 2;

    // Bits of stateFlags.
    static constexpr uint8_t kStopRequested = 0x01;
    static constexpr uint8_t kLinkedTracked = 0x02;
    static constexpr uint8_t kNearSighting = 0x04;
    static constexpr uint8_t kHoldsBack = 0x08;
    static constexpr uint8_t kSeenRecently = 0x10;
    static constexpr uint8_t kRelatedIdle = 0x20;
    static constexpr uint8_t kPointInReach = 0x40;
    static constexpr uint8_t kLineBlocked = 0x80;
    // Bits of relatedFlags.
    static constexpr uint8_t kNearestIsVariantE = 0x01;
    static constexpr uint8_t kNearestEngaged = 0x04;
    static constexpr uint8_t kNearestHasLookup = 0x08;
    static constexpr uint8_t kRelatedKnowsPlayer = 0x10;
    static constexpr uint8_t kRelatedKnowsFlagged = 0x20;
    static constexpr uint8_t kRelatedKnowsOwner = 0x40;
    // Bits of extraFlags.
    static constexpr uint8_t kTaskNoticeGiven = 0x01;
    static constexpr uint8_t kPathFree = 0x02;
    static constexpr uint8_t kSecondKindOpportunity = 0x04;

    // A related character whose named values hold a nonzero byte under this key counts, but
    // takes no part in the distances.
    static constexpr uint64_t kStandAsideKey = 0xd99e026ed62e5812;
    static constexpr uint64_t kAlertMarkerKey = 0xfe19dda9ad405d7c;
    // The opportunity cooldown: slot 0 of the shared cooldown stamps, 6000 units.
    static constexpr int32_t kCooldownSlot = 0;
    static constexpr GameTime kOpportunityCooldown = GameTime{6000} << 32;

    // The profile records of the decision and of the move state's detour test, per thread.
    static constexpr int32_t kDecideProfile = 0;
    static constexpr int32_t kDetourProfile = 1;
    static constexpr int32_t kProfileCount = 2;
    static const ProfileRecord* GetProfile(int32_t which);

    static const StateDescriptor kHoldPointState;
    static const StateDescriptor kMoveToPointState;
    static const StateDescriptor kApproachPlayerState;
    static const StateDescriptor kFollowTrackedState;
    static const StateDescriptor kOpportunityState;

    BehaviourModule34();

    bool CanActivate(Character* character, uint64_t* outValue) override;
    // The keep-running test: eligible, not asked to stop, and Decide keeps it (0 ends it, 1
    // goes on, 2 asks the current state); any other answer is a fatal failure.
    bool Update(Character* character) override;
    void Activate(Character* character, uint64_t value, uint64_t secondValue) override;
    void End(Character* character) override;
    size_t GetLargestStateSize() const override;

    static bool IsEligible(const Character* character);
    // 0: no engagement; 1: the runner was switched; 2: no change.
    virtual int32_t Decide(Character* owner);
    // The opportunity the character sees now against the entity of the tracker's second
    // target spec: 0 none, 1 or 2 its kind (the second is asked only when the first fails).
    virtual int32_t FindOpportunity();
    static constexpr int32_t kBallisticCapacity = 128;
    virtual bool TestOpportunityA(Character* target, const Vec4& point, const BallisticEntry* entries,
                                  int32_t count);
    virtual bool TestOpportunityB(Character* target, const Vec4& point, const BallisticEntry* entries,
                                  int32_t count);
    // The number of the first condition of the test that fails, or 0 when every one holds.
    int32_t FirstFailingCondition(bool secondKind, Character* target, const Vec4& point,
                                  const BallisticEntry* entries, int32_t count);
    // Writes the guard spec: always cleared first, then naming the cheapest related character
    // to cover when one is found.
    void ChooseGuardedCharacter();
    // Clears the tracked entity, then may track the best related character to follow.
    virtual void ChooseTrackedCharacter(Character* owner);
    // The mode choice; false only when the character is kept out.
    bool ChooseMode(Character* owner);
    // Whether the owner's path to the player's navigation location is clear of the related
    // characters (an unusable or stale location is not).
    bool IsPathFree(const Character* owner) const;
    // A character the scripts name, with the key of the record attached to it; while it
    // carries the excluded record one owner is kept out of mode 2.
    struct SpecialCharacter {
        EntityHandle handle;
        uint64_t recordKey = 0;
    };
    static SpecialCharacter specialCharacter;
    // Whether the held point is one the owner uses where it stands: of a usable kind, flagged
    // usable and within the hold range.
    virtual bool IsPointInUseRange(const Character* owner) const;
    static constexpr uint32_t kUsablePointFlag = 1u << 12;
    // engage: the owner may engage from its point; point: the point itself is strong enough.
    void GetHoldFlags(const Character* owner, uint8_t* engage, uint8_t* point) const;
    // The mode code the owner's point gives it, and whether the point lies within reach.
    void UpdateHoldMode(Character* owner, const InteractionRecord& point, bool skipReach);
    bool IsProbeAreaFree() const;
    // 1 walks, 2 runs.
    int32_t ChooseSpeedMode(const Character* owner) const;
    // Whether the owner takes the held point for use when it gets there; every refusal blocks
    // the question for 390 units.
    bool ShouldTakePoint(const Character* owner, const Vec4& start, bool near, bool use);
    // From a tick: take the point and ask for the move state; the runner switches at its next
    // sync.
    void TakePointAndMove(Character* owner, const InteractionRecord& point);
    bool ReturnToHold();
    // A move along a path much longer than the navigation's distance to its end: the cells at
    // the end are stamped, the task ends with the detour result and the point is given up.
    bool EndDetour(Character* owner, MoveToTask* task);
    static constexpr uint64_t kDetourResult = 0xc4981d6456152913;
    // Switches the tracker's item preference between the owner's ready kind-4 item and its
    // usable item on timers.
    void UpdateItemPreference(Character* owner);
    // The approach, follow and opportunity states' work.
    void PushApproachTask(Character* owner);
    void SetApproachPoseScalar(Character* owner);
    bool UpdateApproach(Character* owner);
    void FollowTracked(Character* owner);
    // The callouts of the follow: the move callout at most once per 21000 and only beside a
    // linked character, the side callout at most once per 27000 and never with one.
    bool MayCallOut(const Character* owner, const Character* player) const;
    void RaiseMoveCallout(Character* owner, const Character* player);
    void RaiseSideCallout(Character* owner, const Character* player, const Character* tracked);
    static constexpr uint64_t kMoveCalloutEvent = 0x3664f11173125fcd;
    static constexpr uint64_t kSideCalloutEvent = 0xc2cc5d6ea60d3e68;
    static constexpr uint64_t kCalloutOwnerKey = 0xfbf1ac4d96ebd022;
    static constexpr uint64_t kCalloutPlayerKey = 0x5a2d194b8a8ae591;
    static constexpr uint64_t kCalloutTrackedKey = 0x3c4d1ebf0282db4b;
    static constexpr uint64_t kCalloutSideKey = 0xd66e3beb115e11aa;
    static constexpr uint64_t kLeftSide = 0x76aaaa535714d805;
    static constexpr uint64_t kRightSide = 0x24b070ada2041cb0;
    // The developer switch that shows the callouts' texts over the owner.
    static uint8_t calloutTexts;
    void StartOpportunityTask(Character* owner);
    bool PollOpportunityTask(Character* owner);
    // After a decision that changed nothing: the owner keeps a held point in use range, else
    // takes the point of the module's kind on the interactive object it targets, else holds none.
    void HoldUsablePoint(Character* owner);
    int32_t GetPointKind(const Character* owner, int32_t variantFlag) const;
    static bool HasFirstTargetSpec(const EventTracker* tracker);
    // The running item action has been in its protected state (A) or the state after it (B)
    // for longer than the duration.
    static bool IsTaskStateOlderThanA(const Task12C1* task, GameTime duration);
    static bool IsTaskStateOlderThanB(const Task12C1* task, GameTime duration);
    // The hold state's care of the running item action while the player does not look: its
    // options follow the hold flags, a long use without either is asked to move on, and an
    // owner waiting without free related characters says so once.
    // The owner seen at its item action: the player, alert and near, looks along the owner's
    // direct target.
    bool IsSeenHolding(const Character* owner) const;
    // The move to a point on the owner itself settles there, slow and near, with the probe
    // area free.
    bool SettlesAtOwnPoint(const Character* owner) const;
    // The move set on the way to an object point; true when the owner, busy, must face first
    // and the move be handed out again.
    bool FaceOnTheWay(Character* owner, MoveToTask* task);
    static bool IsTargetInView(const Character* owner, const EngineObject* target, const Camera* view);
    void KeepItemActionOptions(Character* owner, Task12C1* task, uint8_t engage, uint8_t point, bool seen);
    void RequestStop() { stateFlags |= kStopRequested; }
    void EnterModeTwo(Character* owner, uint8_t flag);
    const char* GetModeName() const;
    // Only request the switch; the caller syncs where it must.
    bool EnterFollowTrackedState();
    bool EnterApproachPlayerState();
    // The owner's tracker stamped its event E less than 1650 units ago.
    static bool IsSightingStampRecent(const Character* character);
    bool NeverAnswers() const { return false; }
    // a + a draw of the shared sequence mod (b - a + 1); a, with no draw, when b < a.
    static int32_t RandomIntInRange(int32_t a, int32_t b);
    // The developer description: the state, the mode and four words, in one shared buffer.
    const char* Describe(const Character* owner) const;
    // The current state's descriptor, or null.
    const StateDescriptor* CurrentState() const;
    GameTime Now() const;

    GameTime playerSightingAge = 0;
    GameTime blockStamp = 0;
    GameTime moveCalloutStamp = 0;
    GameTime sideCalloutStamp = 0;
    GameTime nearestRelatedStamp = 0;
    GameTime holdCheckStamp = 0;
    GameTime holdDeadline = 0;
    GameTime modeTwoStamp = 0;
    GameTime interruptStamp = 0;
    GameTime pointRetryStamp = 0;
    GameTime itemAimStamp = 0;
    GameTime itemNoAimStamp = 0;
    Vec4 nearestRelatedPosition{};
    Character* linkedCharacter = nullptr;
    int32_t mode = 0;
    int32_t relatedCount = 0;
    int32_t freeRelatedCount = 0;
    int32_t alertedRelatedCount = 0;
    float nearestRelatedDistance = 0.0f;
    float targetedByRelatedDistance = 0.0f;
    float nearestTypeFourDistance = 0.0f;
    float nearestFighterDistance = 0.0f;
    float nearestTypeCodeDistance = 0.0f;
    float nearestReadyToPlayerDistance = 0.0f;
    float nearestToPlayerDistance = 0.0f;
    float secondNearestToPlayerDistance = 0.0f;
    float nearestSightingDistanceSq = 0.0f;
    float playerDistance = 0.0f;
    float personality = 0.0f;
    uint8_t relatedFlags = 0;
    uint8_t stateFlags = 0;
    uint8_t extraFlags = 0;

    // How long, in seconds, nothing about the player must happen before the owner holds back;
    // read from what the last assessment of the related characters found.
    float CalmSeconds(const Character* player) const;

private:
    void AssessRelated(Character* owner, const Character* player, const Vec4& goal);
    static Character* FindItemLinkedCharacter(const Character* player);
    // Sets the hold-back flag: nothing near, linked, active or recent about the player.
    void UpdateCalmFlag(const Character* owner, const Character* player);
    // Equips the item the tracker prefers, or hands it to the running item task of an owner
    // using points.
    void EquipPreferredItem(Character* owner);
    void ScheduleSwitch(EventTracker* tracker, float spread, float base);
    // The owner's counter sized by its type and the tier, refilled when the size changes.
    void SetUpCounter(Character* owner);
    void UpdateCounterLimit(Character* owner);
    int32_t OpenOpportunity(int32_t kind);
    bool ModeTwoAllows(const Character* owner, const Character* player) const;
    int32_t SwitchAndSync(const StateDescriptor* state);
};
