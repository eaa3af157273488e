#pragma once

// What a character knows about one subject: the common part of every knowledge entry and the
// operations through which the rest of the game reads entries. The base answers the fixed
// defaults; the entry classes override what they know.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "gameplay/indexed_handle.h"
#include "knowledge/entries/perception_record.h"
#include "world/handle_and_transform.h"

class AttachedState;
class TrackedRecord;
class WorldEntity;

// The 32-byte point an entry hands to shared descriptors: a position and a direction.
struct SharedPointRecord {
    Vec4 position;
    Vec4 direction;
};

class KnowledgeEntryBase {
public:
    // The unit value several operations answer by default.
    static constexpr float kUnitValue = 1.0f;

    KnowledgeEntryBase() = default;
    KnowledgeEntryBase(const KnowledgeEntryBase&) = delete;
    KnowledgeEntryBase& operator=(const KnowledgeEntryBase&) = delete;
    virtual ~KnowledgeEntryBase() = default;

    // Owner and key, then the event fields, kind and level reset.
    static void InitialiseBase(KnowledgeEntryBase* entry, const EntityHandle& owner, uint64_t key);

    // What roaming and travelling characters ask of the record about their subject: whether
    // it lets the character roam (the test, then the answer that may start a roam), the
    // sphere (centre, radius in w) the character's area keeps to, and whether the subject
    // calls for haste. A plain record lets roaming be, keeps no area and calls for no haste.
    virtual bool PassesRoamTest() const { return true; }
    virtual bool GetRoamAnswer() const { return true; }
    virtual bool GetAreaSphere(Vec4* out) const {
        (void)out;
        return false;
    }
    virtual bool IsUrgent() const { return false; }
    virtual bool HasPosition() const { return false; }
    // The subject's last known position with the handle of the entity it belongs to.
    virtual HandleAndTransform* GetPosition(HandleAndTransform* out) const;
    // The subject handle, resolved.
    virtual WorldEntity* GetSubjectEntity() const;
    virtual EntityHandle* GetSubjectHandle(EntityHandle* out) const;
    virtual EntityHandle* GetSecondHandle(EntityHandle* out) const;
    // Whether the descriptor is about this entry's subject.
    virtual bool Matches(const TrackedRecord* /*descriptor*/) { return false; }
    virtual bool TestAttached(const AttachedState* /*attached*/) const { return false; }
    virtual void Initialise(const EntityHandle& owner, const TrackedRecord* descriptor, uint64_t key);
    virtual void Reset(const EntityHandle& /*owner*/, const TrackedRecord* /*descriptor*/, uint64_t /*key*/) {
    }
    virtual void Update() {}
    virtual void Relocate(ptrdiff_t /*delta*/, const void* /*from*/, const void* /*to*/) {}
    virtual void ReplaceHandle(const EntityHandle& /*from*/, const EntityHandle& /*to*/) {}
    virtual const PerceptionRecord* GetPerception() const { return PerceptionRecord::SharedEmpty(); }
    // Its `now` is the entry's time.
    virtual const EntityClock* GetClock() const { return GetEntityClock(); }
    virtual bool IsValid() const { return true; }
    // What sight asks of the newest entry about a target; an entry kind answers for itself.
    virtual bool IsConfirmed() const { return false; }
    // How long the subject has stood confirmed; an entry that keeps no confirmation time
    // answers 0.
    virtual GameTime* GetConfirmedTime(GameTime* out) const {
        *out = 0;
        return out;
    }
    virtual bool IsKnown() const { return false; }
    // What the owner's eyes gave about the subject: seen now, seen a short while ago, seen at
    // least once, and whether a remembered position `distanceSq` (squared) from where the
    // subject stands counts as near it. An entry that keeps no sight answers no to each.
    virtual bool IsSeen() const { return false; }
    // The record's state value (2: the subject is engaged).
    virtual int32_t GetStateValue() const { return 0; }
    virtual bool IsSeenRecently() const { return false; }
    virtual bool HasSighting() const { return false; }
    // Whether the record's position is worth aiming at: the subject seen there now, or seen
    // there a short while ago.
    virtual bool PositionTestA() const { return HasPosition() && IsSeen(); }
    virtual bool PositionTestB() const { return HasPosition() && IsSeenRecently(); }
    virtual bool IsNear(float /*distanceSq*/) const { return false; }
    virtual bool StateTestA() const { return false; }
    virtual bool ShouldRemove() { return false; }
    virtual bool StateTestM() const { return false; }
    virtual uint8_t* GetSubjectTeam(uint8_t* out) const {
        *out = 0;
        return out;
    }
    virtual Vec4* GetMotion(Vec4* out) const { return &(*out = Vec4{}); }
    // Look points; B and C say through `found` whether they had one.
    virtual Vec4* GetLookPointA(Vec4* out) const { return &(*out = Vec4{}); }
    virtual Vec4* GetLookPointB(Vec4* out, int32_t /*selector*/, bool /*exact*/, bool* found) const {
        *found = false;
        return &(*out = Vec4{});
    }
    virtual Vec4* GetLookPointC(Vec4* out, int32_t /*selector*/, bool* found) const {
        *found = false;
        return &(*out = Vec4{});
    }
    virtual float GetDistance() const { return 0.0f; }
    virtual float GetValueA(float /*argument*/) { return kUnitValue; }
    virtual float GetValueB(float /*argument*/) { return kUnitValue; }
    // A code 0 to 3.
    virtual void GetReportCode(int32_t* out) const { *out = 0; }
    virtual void* GetObjectA() const { return nullptr; }
    // A band 0 to 5.
    virtual int32_t GetBand(GameTime /*window*/) const { return 0; }
    virtual bool StateTestB() const { return false; }
    virtual bool StateTestC() const { return false; }
    virtual bool StateTestD() const { return false; }
    virtual bool IsAlerted() const { return false; }
    // Whether the record may be acted on when only alertable records count.
    virtual bool IsAlertable() const { return false; }
    // Whether acting on the record's subject asks the character for a score first.
    virtual bool WantsScore() const { return false; }
    virtual bool IsHolding() const { return false; }
    virtual bool StateTestI() const { return false; }
    virtual bool StateTestE() const { return false; }
    virtual bool StateTestJ(int32_t /*argument*/) const { return false; }
    virtual bool MayEngage() const { return false; }
    // Whether the entry lets a stand-in report its lost search; no entry kind allows it yet.
    virtual bool AllowsLinkEvent() const { return false; }
    // Three tests of whether the record holds a character back, and whether the matter it is
    // about is resolved; a kind of record that knows answers for itself.
    virtual bool BlockTestA() const { return false; }
    virtual bool BlockTestB() const { return false; }
    virtual bool BlockTestC() const { return false; }
    virtual bool IsResolved(int32_t /*zero*/) const { return false; }
    virtual bool TestAt(const Vec4& /*position*/) const { return false; }
    virtual bool StateTestF() const { return false; }
    virtual bool IgnoresDistance() const { return false; }
    virtual bool IsGuarded() const { return false; }
    virtual bool StateTestN() const { return false; }
    virtual bool TracksItemKind() const { return false; }
    virtual bool OwnerTestA(const WorldEntity* /*owner*/, float /*range*/) const { return false; }
    virtual bool OwnerTestB(const WorldEntity* /*owner*/) const { return false; }
    virtual bool OwnerTestC(const WorldEntity* /*owner*/) const { return false; }
    virtual bool StateTestG() const { return false; }
    virtual bool StateTestH() const { return false; }
    // -1 means none.
    virtual int32_t QueryA() const { return -1; }
    virtual int32_t QueryB() const { return 0; }
    virtual bool CheckRecentStimulus(int32_t /*kind*/, GameTime /*duration*/, bool /*fromMeter*/) {
        return false;
    }
    virtual bool RecentStimulus(int32_t /*kind*/, GameTime /*duration*/) { return false; }
    // Sharing of subject records.
    virtual bool NeedsSharedRecord() const { return false; }
    virtual void PrepareForSharing() {}
    virtual void SetIndexKey(const IndexedHandle& /*key*/) {}
    virtual IndexedHandle GetIndexKey() const { return IndexedHandle{}; }
    virtual bool IsShareCandidate() const { return false; }
    // The character's knowledge-record query reads it.
    virtual void* GetStatusRecord() const { return nullptr; }
    virtual int32_t GetMode() const { return 0; }
    virtual void ActionA() {}
    // Whether the entry may be shared with the character of `other`.
    virtual bool SharesWith(const EntityHandle& /*other*/) const { return false; }
    virtual void* GetObjectB() const { return nullptr; }
    virtual bool CanShare() const { return false; }
    virtual void OnCommand() {}
    virtual bool WantsReportedPosition() const { return false; }
    virtual bool IsAlarmed() const { return false; }
    // Whether the subject was perceived within `duration` of now (`index` -1: by any sight
    // level above 0).
    virtual bool WithinTime(int32_t /*index*/, GameTime /*duration*/) const { return false; }
    virtual bool IsMarked() const { return false; }
    // The second mark the team natives ask about.
    virtual bool IsMarkedB() const { return false; }
    // Whether the entry may stand for where its subject was last seen.
    virtual bool IsUsable() const { return true; }
    // The marked duration test.
    virtual bool IsWithinDurationB(GameTime /*duration*/) const { return false; }
    virtual bool MayPursue() const { return false; }
    // Whether the record calls for its subject to be followed up (a secondary record's test).
    virtual bool PassesFollowUpTest(int32_t /*mode*/) const { return false; }
    virtual bool HasTimedState() const { return false; }
    // Time since nothing happened has no end.
    virtual GameTime* TimeSince(GameTime* out) const;
    virtual GameTime* GetNewestStamp(GameTime* out) const;
    // Whether the entry was updated within `*span` of its clock's now (its newest stamp).
    bool UpdatedWithin(const GameTime* span) const;
    // Whether the entry has gone quiet: it is kept but no longer stands for its subject.
    virtual bool IsInactive() const { return false; }
    // Whether a networked game's other machines may know of the subject as this entry does.
    virtual bool IsNetworkVisible() const { return true; }
    // Further stamps; the invalid time while the entry has none.
    virtual GameTime* GetSharedStampA(GameTime* out) const;
    virtual GameTime* GetSharedStampB(GameTime* out) const;
    virtual GameTime* StampC(GameTime* out) const;
    virtual GameTime* StampD(GameTime* out, int32_t index) const;
    virtual GameTime* GetStampE(GameTime* out, int32_t index) const;
    virtual GameTime* GetStampF(GameTime* out) const;
    // When the subject was last seen (-1: at any sight level); the invalid time when never.
    virtual GameTime* GetLastSeenStamp(GameTime* out, int32_t /*index*/) const;
    // How long the record has been held, and when its subject was first and last noted;
    // never while the record keeps none.
    virtual GameTime* GetDuration(GameTime* out) const { return &(*out = kNeverTime); }
    virtual GameTime* GetFirstStamp(GameTime* out) const { return &(*out = kNeverTime); }
    virtual GameTime* GetLastStamp(GameTime* out) const { return &(*out = kNeverTime); }
    virtual void SetFloatA(float /*value*/, uint8_t /*flag*/) {}
    virtual void SetFloatB(float /*value*/) {}
    virtual void SetFloatC(float /*value*/) {}
    virtual void ActionB() {}
    virtual void ActionC() {}
    virtual void ActionD() {}
    virtual SharedPointRecord* GetSharedPoint(SharedPointRecord* out) const;
    virtual void PostInitialise() {}

    // What the world's and the event service's callers ask besides: the entry's current test,
    // whether its owner is aware of the subject (valid, by default), and the subject operation
    // run before the world takes back the entry's query holder.
    virtual bool CurrentTest() const { return false; }
    // The entry still stands for its subject: it is valid and the subject is in the world.
    virtual bool IsCurrent() const { return IsValid() && GetSubjectEntity() != nullptr; }
    // What the entry's last probes toward its subject saw, for a prober at `probe`: an entry
    // that sends no probes saw nothing (0).
    virtual void WriteProbeValue(const Transform& probe, int32_t* out) const {
        (void)probe;
        *out = 0;
    }
    // The state tests and the reach test the character's message handler asks.
    virtual bool HasStateA() const { return false; }
    virtual bool HasStateB() const { return false; }
    virtual bool HasStateC() const { return false; }
    virtual bool HasStateD() const { return false; }
    virtual bool TestReach() const { return false; }
    // The position the record measures how far its subject went from; without one of its
    // own, the record's position.
    virtual Vec4* GetReferencePosition(Vec4* out) const {
        HandleAndTransform place;
        *out = GetPosition(&place)->transform.position;
        return out;
    }
    virtual bool IsAware() const { return IsValid(); }
    // The behaviour modules' names for three of the awareness tests.
    bool IsActive() const { return StateTestC(); }
    bool IsTracked() const { return StateTestA(); }
    bool IsVisible() const { return IsSeen(); }
    virtual bool IsSuspected() const { return false; }
    // What the point and area modules ask of their primary record: whether it is a target
    // worth holding posts for (B), going from point to point for (C) and starting that for (D);
    // whether a bound character's link lives (A) and may start its work (B); whether the owner
    // may react to the subject now; how long since the record last changed; and its value.
    virtual bool IsFlagB() const { return IsAware(); }
    virtual bool IsFlagC() const { return IsAware(); }
    virtual bool IsFlagD() const { return IsValid(); }
    // Whether the record still calls for an approach already under way (E), and whether its
    // subject was last seen moving.
    virtual bool IsFlagE() const { return IsAware(); }
    virtual bool IsMoving() const {
        Vec4 motion;
        GetMotion(&motion);
        return Dot3(motion, motion) > 0.0f;
    }
    virtual bool LinkTestA() const { return IsValid(); }
    virtual bool LinkTestB() const { return IsAware(); }
    virtual bool ReactionTest() { return false; }
    virtual GameTime* GetStampValue(GameTime* out) const { return TimeSince(out); }
    virtual float GetValue() { return GetValueA(0.0f); }
    // When the record last entered the state (never while it has not); the pursuit gate waits
    // on state 2's.
    virtual GameTime* GetStateStamp(GameTime* out, int32_t /*state*/) const { return &(*out = kNeverTime); }
    // Whether the record keeps the character from looking for a point after a hit.
    virtual bool BlocksInteraction(const WorldEntity* /*character*/) const { return false; }
    virtual void OnSubjectReleased() {}

    int32_t Kind = 0;
    int32_t Level = 0;
    int32_t EventArg = -1;
    uint64_t EventName = 0;
    KnowledgeEntryBase* Next = nullptr;
    KnowledgeEntryBase* Prev = nullptr;
    EntityHandle Owner;
    uint64_t Key = 0;
};

// The only entry of the single-entry container: knowledge of the distinguished character.
class MinimalKnowledgeEntry : public KnowledgeEntryBase {
public:
    // The base step, then kind 7 at level 2.
    void Initialise(const EntityHandle& owner, const TrackedRecord* descriptor, uint64_t key) override;
    // Every validity and position answer says whether the distinguished character exists.
    bool HasPosition() const override;
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override;
    WorldEntity* GetSubjectEntity() const override;
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override;
    bool IsValid() const override;
    bool CurrentTest() const override { return IsValid(); }
    // Now.
    GameTime* GetNewestStamp(GameTime* out) const override;
};
