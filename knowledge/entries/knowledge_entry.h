#pragma once

// The full knowledge entry of a pooled container: the subject's perception record, the
// awareness meter, the stamps of what was perceived and when levels changed, and the
// awareness state that runs on the entry's own state runner. Descriptors reach it through
// Initialise (the creating one) and ApplyDescriptor (every later one).

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "character/class/engagement_claim.h"
#include "character/class/owner_watch_record.h"
#include "engine/tick/state_runner.h"
#include "knowledge/entries/awareness_meter.h"
#include "knowledge/entries/history_log.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/perception_record.h"

class Character;
class AwarenessState;
class SharedSubjectRecord;
struct ProbeQueue;
struct DebugText;

// What GetTargetDescription writes.
struct TargetDescription {
    EntityHandle handle;
    Vec4 points[3];
    uint8_t bytes[4];
};

// What GetSummary writes.
struct KnowledgeSummary {
    EntityHandle owner;
    int32_t level;
    int32_t kind;
    uint8_t alarmed;
};

class KnowledgeEntry : public KnowledgeEntryBase {
public:
    // The runner's block holds the largest awareness state.
    static constexpr size_t kRunnerBlockSize = 80;
    // Bits of Flags0.
    static constexpr uint8_t kF0MarkedFirst = 1u << 1;
    static constexpr uint8_t kF0MarkedSecond = 1u << 2;
    static constexpr uint8_t kF0MarkedThird = 1u << 3;
    static constexpr uint8_t kF0MarkedFourth = 1u << 4;
    static constexpr uint8_t kF0LevelChanged = 1u << 5;
    static constexpr uint8_t kF0StatusFlag = 1u << 6;
    static constexpr uint8_t kF0Resync = 1u << 7;
    // Bits of Flags1.
    static constexpr uint8_t kF1OverrideA = 1u << 0;
    static constexpr uint8_t kF1OverrideB = 1u << 1;
    static constexpr uint8_t kF1OverrideC = 1u << 2;
    static constexpr uint8_t kF1CanEngage = 1u << 3;
    static constexpr uint8_t kF1Command3 = 1u << 4;
    static constexpr uint8_t kF1PendingPost = 1u << 5;
    static constexpr uint8_t kF1PostLevel = 1u << 6;
    static constexpr uint8_t kF1Noticed = 1u << 7;
    // Bits of Flags2.
    // The last kind-E descriptor saw its subject only in part (its mode bit 3).
    static constexpr uint8_t kF2PartialSight = 1u << 0;
    static constexpr uint8_t kF2KeyChange = 1u << 1;
    static constexpr uint8_t kF2PositionPending = 1u << 2;
    static constexpr uint8_t kF2Initialised = 1u << 3;

    // Revealing events and the others the dispatcher knows by name.
    static constexpr uint64_t kRevealEventA = 0x44b956927a5024e;
    static constexpr uint64_t kRevealEventB = 0x603671b8787c6f33;
    static constexpr uint64_t kRevealEventC = 0xd697861b930efb4c;
    static constexpr uint64_t kThirdStampEvent = 0x3f4d6c8acae0d628;
    static constexpr uint64_t kSearchEvent = 0x9a46777ffcbf5cb0;
    static constexpr uint64_t kForcedSearchEvent = 0xb08bacce4737cb7a;

    // Places that need no more than the same: the matching distances (squared where compared).
    static constexpr float kSamePlaceDistance = 1.0f;
    static constexpr float kMatchRadius = 10.0f;
    static constexpr float kStatusMatchRadius = 20.0f;
    // The offsets of the entry's points.
    static constexpr Vec4 kFirstProbeOffset{0.0f, 1.6f, 0.0f, 0.0f};
    static constexpr Vec4 kSecondProbeOffset{0.0f, 1.4f, 0.0f, 0.0f};
    static constexpr Vec4 kThirdOffset{0.0f, 1.0f, 0.0f, 0.0f};
    static constexpr Vec4 kDescriptionBase{0.0f, 0.5f, 0.0f, 0.0f};

    // Built with `loc` (the pool's construct-entry site): the meter's stored descriptors carry
    // its file and function; the runner is registered last.
    explicit KnowledgeEntry(std::source_location loc = std::source_location::current());
    ~KnowledgeEntry() override;

    // ---- the operations of the table ----
    bool HasPosition() const override;
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override;
    WorldEntity* GetSubjectEntity() const override;
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override;
    EntityHandle* GetSecondHandle(EntityHandle* out) const override;
    bool Matches(const TrackedRecord* descriptor) override;
    void Initialise(const EntityHandle& owner, const TrackedRecord* descriptor, uint64_t key) override;
    // The container frees the entry's slot.
    void Reset(const EntityHandle& owner, const TrackedRecord* descriptor, uint64_t key) override;
    void Relocate(ptrdiff_t delta, const void* from, const void* to) override;
    void ReplaceHandle(const EntityHandle& from, const EntityHandle& to) override;
    const PerceptionRecord* GetPerception() const override { return &Perception; }
    const EntityClock* GetClock() const override;
    // In use: initialised with an owner and not released since.
    bool IsValid() const override { return Owner.slot != nullptr; }
    float GetDistance() const override;
    float GetValueA(float argument) override;
    float GetValueB(float argument) override;
    bool CheckRecentStimulus(int32_t kind, GameTime duration, bool fromMeter) override;
    bool RecentStimulus(int32_t kind, GameTime duration) override;
    // A replaced valid key is handed to the owner, which follows it.
    void SetIndexKey(const IndexedHandle& key) override;
    IndexedHandle GetIndexKey() const override { return IndexKey; }
    bool WithinTime(int32_t index, GameTime duration) const override;
    // The time of the newest accepted descriptor.
    GameTime* GetNewestStamp(GameTime* out) const override;
    // Sight as the entry's sight levels keep it: seen while the current level is above 0,
    // recently within kSeenRecentlyWindow of the last sight, a sighting once any level above 0
    // was stamped; the last-seen stamp is the sight stamp of that level (-1: levels 1 and 2).
    bool IsSeen() const override { return SightLevel > 0; }
    bool IsSeenRecently() const override { return WithinTime(-1, kSeenRecentlyWindow); }
    bool HasSighting() const override;
    bool IsNear(float distanceSq) const override {
        return distanceSq < kNearSightingDistance * kNearSightingDistance;
    }
    GameTime* GetLastSeenStamp(GameTime* out, int32_t index) const override {
        return GetSightStamp(out, index);
    }
    // The team of the entity the subject stands for (the second handle's first), else the
    // default team.
    uint8_t* GetSubjectTeam(uint8_t* out) const override;
    // How the subject stands to the owner: 1 allied, 2 neutral, 3 hostile or undetermined.
    int32_t GetMode() const override { return RelationToOwner(); }
    // The awareness tests the rest of the game reads the entry by. Tracked: in use with a known
    // place. Listed and relevant: noticed, the level above watching. Confirmed: alerted.
    // Engaged: confirmed and the owner may engage it. (Active stays the base answer: an active
    // entry takes only resynchronising records, and no state here keeps an entry so.)
    bool StateTestA() const override { return IsValid() && HasPosition(); }
    bool StateTestE() const override { return IsValid() && Level > 0; }
    bool StateTestG() const override { return IsValid() && Level > 0; }
    bool StateTestD() const override { return IsValid() && Level == 2; }
    bool StateTestB() const override { return StateTestD() && CanEngageCached(); }
    // The entry's age: the time since it was made.
    GameTime* TimeSince(GameTime* out) const override { return TimeSinceCreated(out); }
    // The subject lives and may act.
    bool MayEngage() const override;
    // Every entry in use may be shared with its group.
    bool IsShareCandidate() const override { return IsValid(); }
    static constexpr GameTime kSeenRecentlyWindow = GameTime{30} << 32;
    // A remembered position this close to the subject still finds it.
    static constexpr float kNearSightingDistance = 4.0f;

    // ---- debug display ----
    // The entry's block of text lines, to the cursor (may be null) and, with the log mirror
    // on, to the knowledge log channel.
    void DebugText(::DebugText* cursor) const;
    // The four display values: the meter's three channels and its level.
    void GetDisplayValues(float out[4]) const;

    // ---- dispatch and matching ----
    void ApplyDescriptor(const TrackedRecord* descriptor);
    bool AdmitsSubject(const TrackedRecord* descriptor) const;
    bool SameAs(const KnowledgeEntry* other, bool skipPosition) const;
    // SameAs against a group's shared record about a subject.
    bool SameSubjectAs(const SharedSubjectRecord* record, bool skipPosition) const;
    // The record the index key names was not refreshed in this synchronisation, or is gone.
    bool NeedsSharedRecord() const override;
    bool SameSubjectAndPlace(const PerceptionRecord* record) const;
    // Initialise, then a relay request to an owner that is engaged with its primary subject
    // from the relaying module (MayRelay).
    void InitialiseWithRelay(const EntityHandle& owner, const TrackedRecord* descriptor, uint64_t key);
    bool MayRelay() const;

    // ---- intake ----
    void ApplyKindB(const TrackedRecordB* descriptor);
    void ApplyKindC(const TrackedRecordC* descriptor);
    void ApplyPosition(const TrackedRecord* descriptor, bool keepStill,
                       std::source_location loc = std::source_location::current());
    void SetPosition(const HandleAndTransform& position, GameTime time);
    void RefreshFromStoredDescriptors();
    void ReapplyStoredDescriptors();
    bool AcceptsDescriptor(const TrackedRecord* descriptor);
    // -1 reads the kind from the subject's held item.
    void SetItemKind(int32_t kind);
    void UpdateItemKindFromDescriptor(const TrackedRecord* descriptor);
    void UpdateItemKindFromEvent(const TrackedRecordA* descriptor);
    void UpdateItemKindFromHandleRecord(const EntityHandle& handle);
    // True when a switch was requested.
    bool RequestLevel(int32_t level, bool allowFromLevel2,
                      std::source_location loc = std::source_location::current());
    void Rekey(const EntityHandle& owner, uint64_t key);
    // What a command the container queued does to the entry, given the time it was queued:
    // 1 and 2 move it to searching and standing down (unless there already), 3 marks it to go
    // at the tick's removal step, 4 and 5 set the first and second event stamps, 6 stamps the
    // command, 7 puts its forget deadline 600 units ahead. Other codes change nothing.
    void ApplyCommand(int32_t code, GameTime queuedAt,
                      std::source_location loc = std::source_location::current());
    void LogReceived(const TrackedRecord* descriptor);
    void LogHead(const TrackedRecord* descriptor);
    void LogPosition(GameTime first, GameTime second, bool reported, const std::source_location& loc);
    void LogTransition(uint64_t left, uint64_t entered, const std::source_location& loc);

    // ---- entry operations ----
    GameTime* GetCreatedAt(GameTime* out) const;
    GameTime* GetLevelSince(GameTime* out) const;
    GameTime* GetLastAccepted(GameTime* out) const;
    GameTime* GetNewestChange(GameTime* out) const;
    GameTime* GetCommandStamp(GameTime* out) const;
    GameTime* GetCategoryStamp(GameTime* out, int32_t index) const;
    // -1: the latest of hearing classes 1 to 5.
    GameTime* GetHearStamp(GameTime* out, int32_t index) const;
    // -1: the later of sight levels 1 and 2.
    GameTime* GetSightStamp(GameTime* out, int32_t index) const;
    GameTime* GetNewestStimulus(GameTime* out) const;
    int32_t* GetPrevSightLevel(int32_t* out) const {
        *out = PrevSightLevel;
        return out;
    }
    GameTime* GetLastPositionStamp(GameTime* out) const;
    GameTime* TimeSinceCreated(GameTime* out) const;
    GameTime* TimeSinceEventStamp(GameTime* out, int32_t which) const;  // 1 to 3
    GameTime* TimeSinceSightBit3(GameTime* out) const;
    GameTime* TimeSinceStateEntered(GameTime* out) const;
    GameTime* TimeSinceReported(GameTime* out) const;
    // The invalid time when the subject is no character or its stamp was never set.
    GameTime* TimeSinceSubjectStamp(GameTime* out) const;

    Vec4* GetAimPosition(Vec4* out) const;
    Vec4* GetProbePoint(Vec4* out) const;
    Vec4* GetTargetPoint(Vec4* out, bool flag, bool allowContact, bool* marked) const;
    Vec4* GetTargetPointWithFacing(Vec4* out, bool flag, bool* marked) const;
    // The subject character's feedback point while it was perceived within 75 units, else
    // the plain target point.
    Vec4* GetFeedbackOrReported(Vec4* out) const;
    HandleAndTransform* GetLastPositionRecord(HandleAndTransform* out) const;
    Vec4* GetSubjectOrLastPosition(Vec4* out) const;
    Vec4* GetLastPositionProbePoint(Vec4* out) const;
    EntityHandle* GetPerceptionSourceHandle(EntityHandle* out) const;
    HandleAndTransform* GetPlace(HandleAndTransform* out) const;
    Vec4* GetPlacePosition(Vec4* out) const;
    uint64_t GetDescriptorValue() const { return Perception.descriptorValue; }
    uint8_t GetPerceivedItemKind() const { return Perception.itemKind; }
    bool IsArmed() const { return (Perception.flags & PerceptionRecord::kArmed) != 0; }
    bool IsStill() const { return (Perception.flags & PerceptionRecord::kStill) != 0; }
    KnowledgeSummary* GetSummary(KnowledgeSummary* out) const;
    float DistanceToOwner() const;
    float DistanceSqToOwner() const;
    bool GetTargetDescription(TargetDescription* out) const;
    const IndexedHandle* GetIndexKeyAddress() const { return &IndexKey; }
    OwnerWatchRecord* GetOwnerWatch() { return &OwnerWatch; }

    bool MeterWasFull() const { return Awareness.WasFull != 0; }
    float GetSavedLevel(int32_t* reason) const { return Awareness.SavedLevel(reason); }
    bool IsPendingPost() const { return (Flags1 & kF1PendingPost) != 0; }
    bool IsKindEHigh() const { return KindEValue >= 4; }
    bool IsKindEMedium() const { return KindEValue >= 3; }
    bool HasMarkedPoint3(Vec4* out) const;
    bool HasMarkedPoint4(Vec4* out) const;
    bool IsVisibleWithin(GameTime duration) const;
    bool IsVisibleAgain() const;
    bool HasContactWithin(Vec4* out, GameTime duration) const;
    float GetValueC();
    float GetSearchRadius() const;
    // The subject character's range against the owner's team; the default range for any
    // other subject.
    float GetRange() const;
    // Whether the reported position lies beyond the subject's reach of its second point.
    bool IsBeyondReach() const;
    // The navigation answer for the entry's position, asked for the owner.
    bool CanNavigateTo(int32_t* out) const;
    // Whether the owner reaches the entry's position within `reach`.
    bool CanReach(float reach) const;
    // Flags0 bit 0 (A) or bit 2 (B) with the marked test, or with the marked duration test.
    bool MarkedTestA() const { return (Flags0 & 0x01) != 0 && IsMarked(); }
    bool MarkedTestB() const { return (Flags0 & kF0MarkedSecond) != 0 && IsMarked(); }
    bool MarkedQueryA(GameTime duration) const { return (Flags0 & 0x01) != 0 && IsWithinDurationB(duration); }
    bool MarkedQueryB(GameTime duration) const {
        return (Flags0 & kF0MarkedSecond) != 0 && IsWithinDurationB(duration);
    }
    size_t GetRunnerBlockSize() const { return kRunnerBlockSize; }
    // The navigation queries of the shared subject record the index key names, read under its
    // table's lock; false for an invalid key (no lock taken) or a key naming no record.
    bool IndexQueryA(const Vec4& point) const;
    bool IndexQueryB(const Vec4& point) const;
    bool IndexQueryC(const Vec4& from, const Vec4& to, float* length) const;
    // Whether the entry's runner block holds an object of `size` bytes aligned to `alignment`.
    bool GetRunnerBlockQuery(size_t size, size_t alignment) const;
    // Tracked and active but not engaging, about a subject perceived at least once.
    bool IsTrackedNotEngaging() const;
    // The subject actor's idle test while the entry's hold count (its owner watch's count) is
    // not 0; false without an actor.
    bool IsSubjectIdle() const;
    // The current state's name, else `fallback`.
    const char* GetDebugName(const char* fallback) const;

    void ClearPendingPost() { Flags1 &= static_cast<uint8_t>(~kF1PostLevel); }
    void ClearOverrideA();
    void ClearOverrideB();
    void ClearOverrideC();

    // Runner switches, in the order of the table: levels 2, 4, 3, 0 and 1.
    void SwitchToLevel(int32_t level, std::source_location loc = std::source_location::current());
    void SyncRunner() { StateRunner::Sync(&Runner); }
    AwarenessState* CurrentState() const;
    // The owner, resolved and touched; null when gone or no character.
    Character* ResolveOwner() const;
    GameTime Now() const { return GetClock()->now; }

    // ---- engaging, reacting and sharing ----
    // Whether the owner may engage the subject now.
    bool CanEngage();
    // The category the owner's reaction falls in: -1 none, 2 on a recent alert, else the
    // current state's.
    int32_t ReactionCategory();
    // The most recent sight level (2, 1, 0) within the owner's level window; -1 for none.
    int32_t RecentLevelWithin();
    // The highest hearing class (5 to 1) heard within `duration`; 0 for none.
    int32_t HighestHearingWithin(GameTime duration) const;
    // 1 allied, 2 neutral, 3 hostile or undetermined.
    int32_t RelationToOwner() const;
    bool ShouldRemove() override;
    // The entry's claim on engaging its subject, which follows the awareness level (2: the
    // subject is engaged).
    void* GetStatusRecord() const override { return const_cast<EngagementClaim*>(&Claim); }
    int32_t GetStateValue() const override { return Level; }
    // Whether what the entry knows may go to the character of `other`.
    bool CanShareWith(const EntityHandle& other);

    // ---- awareness levels ----
    // The per-tick update: the state's step, the level stamps, the still test, forgetting and
    // the post-update.
    void Update() override;
    // Back to watching, or to standing down for an entry that keeps its distance; a kind-12
    // entry posts its subject instead.
    void Forget(GameTime time, std::source_location loc = std::source_location::current());
    // Nothing when already at that level.
    void ForceLevel4(GameTime time, std::source_location loc = std::source_location::current());
    void ForceLevel3(GameTime time, std::source_location loc = std::source_location::current());
    bool ShouldForget();
    // The cap the owner's knowledge sets on the meter; null for none.
    const float* MeterCap() const;
    // The entry's post-update: its kind, the level and value reports and the owner watch.
    void PostUpdate();

    // ---- level, kind and flag queries ----
    // The runner's requested state is not watching.
    bool IsNotLevel0Requested() const;
    // The current state is not watching (true without a state object).
    bool IsAboveLevel0() const;
    // False without a state object.
    bool IsAtLevel1() const { return IsAtLevel(1); }
    bool IsAtLevel2() const { return IsAtLevel(2); }
    bool IsAtLevel3() const { return IsAtLevel(3); }
    bool IsAtLevel4() const { return IsAtLevel(4); }
    bool IsKind7Or8() const { return Kind == 7 || Kind == 8; }
    bool IsKind1Or2() const { return Kind == 1 || Kind == 2; }
    // The subject is a live entity of class P and the entry's mode is 3.
    bool IsClassPInMode3() const;
    bool IsKeyChangeMarked() const { return (Flags2 & kF2KeyChange) != 0; }
    bool HasKindEHold() const { return (Flags2 & kF2PartialSight) != 0; }
    bool HasEventPosition() const { return (Flags2 & kF2PositionPending) != 0; }
    bool CanEngageCached() const { return (Flags1 & kF1CanEngage) != 0; }
    bool IsNoticed() const { return (Flags1 & kF1Noticed) != 0; }
    bool HasValue() const { return (Perception.valuePresent & 1u) != 0; }
    bool HasKindDFlag() const { return (Flags0 & kF0StatusFlag) != 0; }
    bool WasUpdated() const { return (Flags0 & kF0Resync) != 0; }
    bool WasLevelSetByDescriptor() const { return (Flags1 & kF1PostLevel) != 0; }
    bool IsPositionUpdated() const {
        return (GetPerception()->flags & PerceptionRecord::kPositionUpdated) != 0;
    }
    bool IsNotWithheld() const { return !StateTestJ(0); }

    // ---- setters ----
    void MarkNoticed() { Flags1 |= kF1Noticed; }
    void MarkKeyChange() { Flags2 |= kF2KeyChange; }
    void SetArmed(bool on);
    void SetVisibleTarget(bool on) { SetFlag(&Flags0, 0x01, on); }
    // The sight bits of the last probe read: bit 0 the subject, bits 1 to 4 its marked points.
    void WriteProbeValue(const Transform& probe, int32_t* out) const override;
    // `which` 1 to 4: the visible point and its Flags0 bit.
    void SetVisiblePoint(int32_t which, bool on, const Vec4& point);
    void StampSeen() { SeenStamp = Now(); }
    void StampProbeResult() { ProbeResultStamp = Now(); }
    // With `apply` the meter is held at `level` too.
    void SetForcedLevel(float level, bool apply);
    void SetValue1(float value);
    void SetValue2(float value);
    // The reaction category, when there is one, is stamped now.
    void StampCategory();
    void CacheCanEngage();
    // On: the condition-since stamp starts now unless it runs already; off: it is cleared.
    void SetConditionHeld(bool on);
    // The condition-since stamp is set and not after the last refresh.
    bool IsConditionHeld() const;

    // Whether the entry's key is the value of the owner's knowledge key query, or the key of the
    // owner's primary entry; false once the owner is gone.
    bool KeyIsOwnersQueryValue() const;
    bool KeyIsOwnersPrimaryKey() const;

    // The live entity of `handle` is of the registered class `typeHash`.
    static bool IsKindOf(const EntityHandle& handle, uint64_t typeHash);
    // The live entity of `handle` carries the class bit that `classRecord` holds.
    static bool HasClassBit(const EntityHandle& handle, const TypeRecord* classRecord);

    // True when the owner is gone or has no valid assigned area; else whether the subject's
    // range is above the entry's distance.
    bool IsInsideAreaRange() const;

    // ---- time windows ----
    bool IsWithinStampWindow(int32_t index, GameTime limit) const;
    bool IsWithin75s() const { return IsWithinStampWindow(-1, kSeventyFiveUnits); }
    bool IsWithinRefreshWindow(int32_t index, GameTime limit) const;
    bool IsWithin300s() const { return WithinTime(-1, kDefaultWindow); }
    GameTime* DefaultWindow(GameTime* out) const { return &(*out = kDefaultWindow); }
    static constexpr GameTime kSeventyFiveUnits = GameTime{75} << 32;
    static constexpr GameTime kDefaultWindow = GameTime{300} << 32;

    // ---- threat and visibility ----
    // Whether the subject is a threat to act on; also what engaging it needs first.
    bool IsThreat();
    // Whether the owner may react to the subject now.
    bool MayReact();
    bool ReactionTest() override { return MayReact(); }
    // The character the subject entity is; null when it is none.
    Character* SubjectActor() const;
    // 0 while the react deadline holds the owner back; else whether `p` may not act now.
    bool ReactGated(const WorldEntity* p) const;
    // The level-change and value events the post-update raises.
    static constexpr uint64_t kLevelChangedEvent = 0x753cb5a0377a007e;
    static constexpr uint64_t kFirstValueEvent = 0x81ee3435aac02f71;
    static constexpr uint64_t kSecondValueEvent = 0x7bebf460d5b46dfd;
    // The owner's blocking test for this entry.
    bool IsReactionBlocked() const { return ReactGated(Owner.Resolve()); }
    // ReactGated with bit 4 of p's flag byte in place of p's may-act gate.
    bool ReactGated2(const WorldEntity* p) const;
    // Kinds the owner gives precedence to.
    bool IsPriorityKind() const;
    // The subject actor's may-act gate: true when it may not act now; false without an actor.
    bool SubjectMayAct() const;
    // Whether the subject, seen within 375 units, has a clear line to `entity`.
    bool SubjectSeesPoint(const WorldEntity* entity) const;
    // The same within 300 units of the last sight of the subject, with a wider point.
    bool SubjectSeesPointRecently(const WorldEntity* entity) const;

    // The subject actor's own sight toward `entity`'s position; false while its sight is
    // suppressed or without an actor.
    bool SubjectSightTest(const WorldEntity* entity) const;

    // Whether what the entry knows may go to the character of `handle`.
    bool MayPassTo(const EntityHandle& handle) const;
    // Whether the subject, who knows the owner and the player, stands outside the player's
    // view: the player's aim while aiming, else the heading of the player's record. Never in
    // a networked game.
    bool IsOutsidePlayerView() const;
    // The first point, one step at a time along the path from `e` to the owner's probe
    // position, that lies near the line from the owner's aim start to the entry's position and
    // is in clear sight from it (e's probe height kept above the path).
    bool FindVisiblePoint(const WorldEntity* e, Vec4* out) const;

    // ---- probes ----
    static constexpr uint8_t kProbeTargetCount = 6;
    // Rays from the owner's eye toward the subject's points, one per set mask bit of each
    // start, queued in `request` under the world's probe lock; the number of rays queued.
    uint32_t SendProbes(ProbeQueue* request, bool force);
    // Reads the rays queued by SendProbes once `results` was traced; nothing without a batch.
    void TakeProbeResults(const ProbeQueue* results);
    void ClearProbe() { ProbeId = -1; }

    StateRunner Runner;
    PerceptionRecord Perception;
    AwarenessMeter Awareness;
    OwnerWatchRecord OwnerWatch;
    int32_t PrevSightLevel;
    int32_t SightLevel;
    int32_t PrevHearLevel;
    int32_t HearLevel;
    GameTime CreatedAt;
    GameTime CategoryStamps[3];
    GameTime HearLevelStamps[6];
    GameTime SightLevelStamps[3];
    GameTime KindDStamp;
    GameTime LastRefresh;
    GameTime LastAccepted;
    GameTime LevelSince;
    GameTime EventStamps[4];
    GameTime ReactDeadline;
    GameTime VisibilityStamps[2];
    GameTime ConditionSince;
    GameTime ForgetDeadline;
    GameTime CommandStamp;
    GameTime SeenStamp;
    Vec4 PathPoint;
    GameTime PathPointStamp;
    uint8_t PathPointFlag;
    Vec4 MarkedPoints[4];
    float OverrideValues[3];
    float ValueCaches[2];
    int16_t ProbeId;
    uint8_t ProbeMasks[3];
    Vec4 ProbePoints[3];  // the starts: eye, target-record aim point, weapon aim point
    Vec4 ProbeTargets[6];
    GameTime ProbeResultStamp;
    Vec4 ContactPoint;
    GameTime ContactStamp;
    uint8_t ContactResult;
    uint8_t KindEValue;
    uint8_t Flags0;
    uint8_t Flags1;
    uint8_t Flags2;
    uint8_t Flags3;  // the byte after the three flag bytes
    // The veto bits the record's subject carries: a character whose own veto flags share one
    // does not take a positioning role against it.
    uint8_t VetoByte = 0;
    IndexedHandle IndexKey;
    HistoryLog* History;
    // The state last entered, for the transition log.
    uint64_t EnteredStateName;
    // Made when the entry is initialised, run at the end of its update, ended when it is reset.
    EngagementClaim Claim;

private:
    bool IsAtLevel(int32_t level) const;
    // The owner's sight profile for the subject holds the subject's position.
    bool RaisedPointInView() const;
    static void SetFlag(uint8_t* flags, uint8_t bit, bool on) {
        *flags = on ? static_cast<uint8_t>(*flags | bit) : static_cast<uint8_t>(*flags & ~bit);
    }
    bool CanEngageInMode1(Character* owner, WorldEntity* subject);
    // Modes 2 and 3 past their own tests: confirmed, and newly perceived or engaged by a member.
    bool CanEngageWithSupport(Character* owner);
    bool IsSubjectInFacingCone(const Character* owner, const WorldEntity* subject) const;
    bool IsLeaderLinkedToSubject(Character* owner) const;
    bool IsCrowdedOut(Character* owner, float crowdingDistance) const;
};

// The two final entry classes; each pooled container builds one of them.
class KnowledgeEntryA final : public KnowledgeEntry {
public:
    using KnowledgeEntry::KnowledgeEntry;
    // Also removed beside a primary entry that is confirmed or engaged.
    bool ShouldRemove() override;
};

class KnowledgeEntryB final : public KnowledgeEntry {
public:
    using KnowledgeEntry::KnowledgeEntry;
    // Initialised with the relay request of its owner's coordinator.
    void Initialise(const EntityHandle& owner, const TrackedRecord* descriptor, uint64_t key) override {
        InitialiseWithRelay(owner, descriptor, key);
    }
};
