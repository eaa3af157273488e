/*
 * Answers what an owner knows of a subject: where it is, when it was last seen or heard, which
 * point to aim at and whether it can be reached. The getters with an out pointer write through it
 * and hand the same pointer back, so calls can be nested in one expression. Entities are held as
 * handles and resolved anew on each call, with a fallback where the entity is gone. The awareness
 * level runs as a state object on the entry's own Runner: the value queries pass on to that state,
 * and SwitchToLevel asks the runner for another. Reset takes the entry out of use, and Relocate
 * mends its pointers after its storage moved.
 */
#include "knowledge/entries/knowledge_entry.h"
#include "engine/world/entity_now.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/interaction/reach_object.h"
#include "engine/memory/profile_scope.h"
#include "engine/spatial/line_tests.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_time.h"
#include "navigation/timed_status.h"
#include "options/tier_record4.h"

namespace {

constexpr float kFull = AwarenessMeter::kFullLevel;
constexpr GameTime kStatusNearWindow = Units(150);
// What the distance queries answer when the owner is gone.
constexpr float kNeverDistance = FLT_MAX;
// The team of a subject that no longer resolves.
constexpr uint8_t kDefaultTeam = 0;

// Returning the pointer lets a caller read a stamp in place, as in *GetSightStamp(&stamp, -1),
// with a local as the storage.
GameTime* Write(GameTime* out, GameTime value) {
    *out = value;
    return out;
}

// Invalid stays invalid: an unset stamp has no age.
GameTime Since(GameTime now, GameTime stamp) {
    // The test is a threshold and not an equality, so a stamp at or below kNeverThreshold counts
    // as unset, not just kInvalidTime itself.
    return stamp <= kNeverThreshold ? kInvalidTime : now - stamp;
}

}  // namespace

KnowledgeEntry::KnowledgeEntry(std::source_location loc)
    : Runner(),
      Perception{},
      Awareness(loc.file_name(), loc.function_name()),
      OwnerWatch{},
      PrevSightLevel(0),
      SightLevel(0),
      PrevHearLevel(0),
      HearLevel(0),
      CreatedAt(0),
      CategoryStamps{},
      HearLevelStamps{},
      SightLevelStamps{},
      KindDStamp(0),
      LastRefresh(0),
      LastAccepted(0),
      LevelSince(0),
      EventStamps{},
      ReactDeadline(0),
      VisibilityStamps{},
      ConditionSince(0),
      ForgetDeadline(0),
      CommandStamp(0),
      SeenStamp(0),
      PathPoint{},
      PathPointStamp(0),
      PathPointFlag(0),
      MarkedPoints{},
      OverrideValues{},
      ValueCaches{},
      ProbeId(0),
      ProbeMasks{},
      ProbePoints{},
      ProbeTargets{},
      ProbeResultStamp(0),
      ContactPoint{},
      ContactStamp(0),
      ContactResult(0),
      KindEValue(0),
      Flags0(0),
      Flags1(0),
      Flags2(0),
      Flags3(0),
      IndexKey{},
      History(nullptr),
      EnteredStateName(0) {
    Perception.descriptorValue = 0;
    Perception.extraValue = 0;
    PerceptionRecord::Init(&Perception);
    // The runner is handed this entry's address, which goes stale when the pool moves the entry;
    // Relocate therefore passes every move on to the runner first.
    StateRunner::Init(&Runner, this, kRunnerBlockSize, 0, 0, loc);
}

KnowledgeEntry::~KnowledgeEntry() = default;

// ---- the operations of the table ----

bool KnowledgeEntry::HasPosition() const {
    return (Perception.flags & PerceptionRecord::kPositionUpdated) != 0;
}

HandleAndTransform* KnowledgeEntry::GetPosition(HandleAndTransform* out) const {
    out->handle = Perception.lastPosition.handle;
    Transform::CopyConstruct(&out->transform, &Perception.lastPosition.transform);
    return out;
}

WorldEntity* KnowledgeEntry::GetSubjectEntity() const {
    return Perception.subjectHandle.ResolveAndTouch();
}

EntityHandle* KnowledgeEntry::GetSubjectHandle(EntityHandle* out) const {
    *out = Perception.subjectHandle;
    return out;
}

EntityHandle* KnowledgeEntry::GetSecondHandle(EntityHandle* out) const {
    *out = Perception.secondHandle;
    return out;
}

// The claim and the owner watch are ended first because both are handed the entry and should still
// find Owner and Key set. Clearing Owner is what makes IsValid answer false. The three arguments
// play no part; they are there for the shared signature.
void KnowledgeEntry::Reset(const EntityHandle& /*owner*/, const TrackedRecord* /*descriptor*/,
                           uint64_t /*key*/) {
    EngagementClaim::Finish(&Claim, this);
    ReleaseOwnerWatch(&OwnerWatch, this);
    Owner.Clear();
    Key = 0;
    StateRunner::Stop(&Runner);
    // A switch still waiting would otherwise outlive the stop and could start a state in an entry
    // that has no owner.
    Runner.ClearPendingSwitch();
    PerceptionRecord::ResetPosition(&Perception);
}

// Mends the addresses kept in the entry after a block moved by `delta` bytes; `from` and `to`
// bound the old block, with `to` outside it. With a block from 0x1000 to 0x2000 and a delta of
// 0x500, a History at 0x1800 becomes 0x1D00, while one at 0x2000 stays as it is.
void KnowledgeEntry::Relocate(ptrdiff_t delta, const void* from, const void* to) {
    Runner.Relocate(delta, from, to);
    // The bounds are compared as integers because ordering pointers into unrelated blocks has no
    // specified result.
    const auto begin = reinterpret_cast<uintptr_t>(from);
    const auto end = reinterpret_cast<uintptr_t>(to);
    const auto history = reinterpret_cast<uintptr_t>(History);
    if (History == nullptr) return;
    if (history >= begin && history < end) History = reinterpret_cast<HistoryLog*>(history + delta);
    // Called through the mended pointer, so the log is reached at its new address. It is called
    // even when the log itself did not move, since its record storage may have.
    HistoryLog::Relocate(History, delta, from, to);
}

void KnowledgeEntry::ReplaceHandle(const EntityHandle& from, const EntityHandle& to) {
    // Two separate tests, not an either-or, because both handles may name the same entity. Owner
    // and the perception source handle are left alone.
    if (Perception.subjectHandle == from) Perception.subjectHandle = to;
    if (Perception.secondHandle == from) Perception.secondHandle = to;
}

const EntityClock* KnowledgeEntry::GetClock() const {
    // Now() reads this clock, so the ages computed here run on the owner's clock. A stamp taken
    // from another clock can't be compared with them.
    return ClockOf(Owner.ResolveAndTouch());
}

float KnowledgeEntry::GetDistance() const {
    // There are two different fallbacks: 0 when no position is known, and kNeverDistance when a
    // position is known but the owner is gone.
    return HasPosition() ? DistanceToOwner() : 0.0f;
}

float KnowledgeEntry::GetValueA(float argument) {
    const bool classP = IsEntityClassP(GetSubjectEntity());
    // The override counts for class-P subjects only. For other subjects the state still answers
    // while the bit is set, and without a state the value is full.
    if (classP && (Flags1 & kF1OverrideA) != 0) return OverrideValues[0];
    AwarenessState* state = CurrentState();
    return state != nullptr ? state->FirstValueQuery(argument, classP) : kFull;
}

float KnowledgeEntry::GetValueB(float argument) {
    const bool classP = IsEntityClassP(GetSubjectEntity());
    if (classP && (Flags1 & kF1OverrideB) != 0) return OverrideValues[1];
    AwarenessState* state = CurrentState();
    return state != nullptr ? state->SecondValueQuery(argument, classP) : kFull;
}

bool KnowledgeEntry::CheckRecentStimulus(int32_t kind, GameTime duration, bool fromMeter) {
    const Character* owner = ResolveOwner();
    const GameTime now = Now();
    bool seen = false;
    bool heard = false;
    // The two sources differ for sight: the meter is asked for its stamp 2 alone, while WithinTime
    // with -1 takes the later of sight levels 1 and 2. In both branches a stamp exactly `duration`
    // old still counts.
    if (fromMeter) {
        seen = duration >= now - Awareness.SightStamp(2);
        heard = now - Awareness.HearingStamp(-1) <= duration;
    } else {
        GameTime stamp;
        seen = WithinTime(-1, duration);
        heard = now - *GetHearStamp(&stamp, -1) <= duration;
    }
    // The status source is a subject whose attached state is of the status-source class; no
    // such class is registered yet, so no subject is near by status.
    bool near = false;
    const TimedStatus* status = owner != nullptr ? owner->timedStatus : nullptr;
    const WorldEntity* source = nullptr;
    if (status != nullptr && source != nullptr && now - KindDStamp < kStatusNearWindow &&
        (!fromMeter || (Awareness.LastStatusEvent.flag & 1) != 0)) {
        const float r = TimedStatus::GetScale(status, true);
        near = r * r >= DistanceSquared3(owner->transform.position, source->transform.position);
    }
    switch (kind) {
        case 0:
            return seen || heard || near;
        case 1:
            return near;
        case 2:
            return heard;
        case 3:
            return seen;
        default:
            return false;
    }
}

bool KnowledgeEntry::RecentStimulus(int32_t kind, GameTime duration) {
    AwarenessState* state = CurrentState();
    // What counts as recent is left to the current state; CheckRecentStimulus is the test that
    // reads the stamps directly.
    return state != nullptr && state->HasRecentStimulus(kind, duration);
}

bool KnowledgeEntry::WithinTime(int32_t index, GameTime duration) const {
    GameTime stamp;
    return Now() - *GetSightStamp(&stamp, index) <= duration;
}

bool KnowledgeEntry::HasSighting() const {
    GameTime stamp;
    return *GetSightStamp(&stamp, -1) != kInvalidTime;
}

GameTime* KnowledgeEntry::GetNewestStamp(GameTime* out) const {
    return Write(out, LastAccepted);
}

// ---- stamps and elapsed times ----

GameTime* KnowledgeEntry::GetCreatedAt(GameTime* out) const {
    return Write(out, CreatedAt);
}

GameTime* KnowledgeEntry::GetLevelSince(GameTime* out) const {
    return Write(out, LevelSince);
}

GameTime* KnowledgeEntry::GetLastAccepted(GameTime* out) const {
    return Write(out, LastAccepted);
}

GameTime* KnowledgeEntry::GetNewestChange(GameTime* out) const {
    return Write(out, Later(LastAccepted, LevelSince));
}

GameTime* KnowledgeEntry::GetCommandStamp(GameTime* out) const {
    return Write(out, CommandStamp);
}

GameTime* KnowledgeEntry::GetCategoryStamp(GameTime* out, int32_t index) const {
    return Write(out, CategoryStamps[index]);
}

GameTime* KnowledgeEntry::GetHearStamp(GameTime* out, int32_t index) const {
    // Any negative index asks for the newest stamp. Other indices go straight into the array, so
    // the caller must keep them within 0 to 5.
    if (index >= 0) return Write(out, HearLevelStamps[index]);
    GameTime newest = kInvalidTime;
    // Slot 0 is skipped because class 0 stands for nothing heard. Stamps of 900, 100, 400, 250, 50
    // and 50 in slots 0 to 5 give 400, not 900.
    for (int32_t i = 1; i < 6; ++i) newest = Later(newest, HearLevelStamps[i]);
    return Write(out, newest);
}

GameTime* KnowledgeEntry::GetSightStamp(GameTime* out, int32_t index) const {
    if (index >= 0) return Write(out, SightLevelStamps[index]);
    // Level 0 means not seen, so its stamp is left out here; a direct index may be 0 to 2.
    return Write(out, Later(Later(SightLevelStamps[1], SightLevelStamps[2]), kInvalidTime));
}

GameTime* KnowledgeEntry::GetNewestStimulus(GameTime* out) const {
    GameTime sight;
    GameTime hearing;
    return Write(out, Later(*GetSightStamp(&sight, -1), *GetHearStamp(&hearing, -1)));
}

GameTime* KnowledgeEntry::GetLastPositionStamp(GameTime* out) const {
    return Write(out, Perception.lastPositionStamp);
}

GameTime* KnowledgeEntry::TimeSinceCreated(GameTime* out) const {
    return Write(out, Now() - CreatedAt);
}

GameTime* KnowledgeEntry::TimeSinceEventStamp(GameTime* out, int32_t which) const {
    // `which` counts from 1, so 1 reads EventStamps[0] and 3 reads EventStamps[2]; 0 would read
    // before the array. The fourth slot belongs to TimeSinceSightBit3.
    return Write(out, Now() - EventStamps[which - 1]);
}

GameTime* KnowledgeEntry::TimeSinceSightBit3(GameTime* out) const {
    // The fourth event stamp has a meaning only while the last sight was partial, so otherwise the
    // answer is the invalid time and not an age.
    if ((Flags2 & kF2PartialSight) == 0) return Write(out, kInvalidTime);
    return Write(out, Now() - EventStamps[3]);
}

GameTime* KnowledgeEntry::TimeSinceStateEntered(GameTime* out) const {
    const AwarenessState* state = CurrentState();
    // Without a state the entry time is taken as 0, so the answer is the full clock time and looks
    // like a very old state.
    return Write(out, Now() - (state != nullptr ? state->EnteredAt : 0));
}

GameTime* KnowledgeEntry::TimeSinceReported(GameTime* out) const {
    return Write(out, Since(Now(), Perception.reportedStamp));
}

GameTime* KnowledgeEntry::TimeSinceSubjectStamp(GameTime* out) const {
    const Character* subject = Character::Cast(GetSubjectEntity());
    if (subject == nullptr) return Write(out, kInvalidTime);
    GameTime stamp;
    return Write(out, Since(Now(), *subject->GetOwnStamp(&stamp)));
}

// ---- positions and records ----

Vec4* KnowledgeEntry::GetAimPosition(Vec4* out) const {
    // The sources are tried in order: the last known position, the reported position while the
    // subject still resolves, the second entity's present position, and at last the zero vector. A
    // caller can't tell that last answer from a real point at the origin.
    if (HasPosition()) {
        *out = Perception.lastPosition.transform.position;
        return out;
    }
    if (GetSubjectEntity() != nullptr) {
        *out = Perception.reportedPosition.transform.position;
        return out;
    }
    if (const WorldEntity* second = Perception.secondHandle.ResolveAndTouch()) {
        *out = second->transform.position;
        return out;
    }
    *out = Vec4{};
    return out;
}

// The height depends on what the owner is, not the subject: a last position at height 10 gives
// 11.6 for a variant-A owner and 11.4 otherwise. HasPosition is not asked, so a caller that needs
// a known place must test it first.
Vec4* KnowledgeEntry::GetProbePoint(Vec4* out) const {
    const bool variantA = CharacterVariantA::CastAny(Owner.Resolve()) != nullptr;
    *out = Perception.lastPosition.transform.position + (variantA ? kFirstProbeOffset : kSecondProbeOffset);
    return out;
}

Vec4* KnowledgeEntry::GetFeedbackOrReported(Vec4* out) const {
    const Character* subject = Character::Cast(GetSubjectEntity());
    // Only sight opens this window; a subject that was merely heard gets the plain target point.
    if (subject != nullptr && WithinTime(-1, Units(75))) return subject->GetFeedbackPoint(out);
    return GetTargetPoint(out, false, false, nullptr);
}

// Picks the point by priority. While alarmed, the third marked point wins even when `flag` is set,
// and it is the one case that reports true through `marked`. Next come the first and second marked
// points, then the probe point. Outside the alarm, the contact point is the only alternative to
// the probe point.
Vec4* KnowledgeEntry::GetTargetPoint(Vec4* out, bool flag, bool allowContact, bool* marked) const {
    if (marked != nullptr) *marked = false;
    if (IsAlarmed()) {
        if ((Flags0 & kF0MarkedThird) != 0) {
            if (marked != nullptr) *marked = true;
            *out = MarkedPoints[2];
            return out;
        }
        // Bit 0 says that the subject itself is visible, so the marked points stand in for it only
        // while that bit is clear. When both are set, the first goes before the second.
        if (!flag && (Flags0 & 0x01) == 0 && IsMarked()) {
            if ((Flags0 & kF0MarkedFirst) != 0) return &(*out = MarkedPoints[0]);
            if ((Flags0 & kF0MarkedSecond) != 0) return &(*out = MarkedPoints[1]);
        }
    } else if (!flag) {
        const WorldEntity* owner = Owner.Resolve();
        const bool contactOwner = owner != nullptr && (owner->flags2 & Character::kMarkedForContactFlag) != 0;
        // All of these must hold together: an owner flagged for contact, a caller that allows it,
        // a contact result other than 0 and an entry that is not marked.
        if (contactOwner && allowContact && ContactResult != 0 && !IsMarked()) return &(*out = ContactPoint);
    }
    return GetProbePoint(out);
}

// Follows GetTargetPoint with three differences: the fourth marked point takes the place of the
// third, the contact point is not considered, and the facing is added to each answer except the
// fourth point, which is returned as stored.
Vec4* KnowledgeEntry::GetTargetPointWithFacing(Vec4* out, bool flag, bool* marked) const {
    if (marked != nullptr) *marked = false;
    if (IsAlarmed()) {
        if ((Flags0 & kF0MarkedFourth) != 0) {
            if (marked != nullptr) *marked = true;
            return &(*out = MarkedPoints[3]);
        }
        if (!flag && (Flags0 & 0x01) == 0 && IsMarked()) {
            if ((Flags0 & kF0MarkedFirst) != 0) return &(*out = MarkedPoints[0] + Perception.facing);
            if ((Flags0 & kF0MarkedSecond) != 0) return &(*out = MarkedPoints[1] + Perception.facing);
        }
    }
    GetProbePoint(out);
    *out = *out + Perception.facing;
    return out;
}

HandleAndTransform* KnowledgeEntry::GetLastPositionRecord(HandleAndTransform* out) const {
    return GetPosition(out);
}

Vec4* KnowledgeEntry::GetSubjectOrLastPosition(Vec4* out) const {
    if (const WorldEntity* subject = Perception.subjectHandle.Resolve())
        return &(*out = subject->transform.position);
    // The static record is built on the first call and shared by all entries. The profile scope
    // covers only this fallback, not the case of a live subject.
    static ProfileRecord record{"last position"};
    const ScopedProfile profile(&record);
    return &(*out = Perception.lastPosition.transform.position);
}

Vec4* KnowledgeEntry::GetLastPositionProbePoint(Vec4* out) const {
    static ProfileRecord record{"last position"};
    const ScopedProfile profile(&record);
    return &(*out = Perception.lastPosition.transform.position + kSecondProbeOffset);
}

EntityHandle* KnowledgeEntry::GetPerceptionSourceHandle(EntityHandle* out) const {
    return &(*out = Perception.sourceHandle);
}

HandleAndTransform* KnowledgeEntry::GetPlace(HandleAndTransform* out) const {
    // Bound by reference, so the transform is copied once, into `out`, and not here as well.
    const HandleAndTransform& place = (Perception.flags & PerceptionRecord::kReportedFromDescriptor) != 0
                                          ? Perception.reportedPosition
                                          : Perception.lastPosition;
    out->handle = place.handle;
    Transform::CopyConstruct(&out->transform, &place.transform);
    return out;
}

Vec4* KnowledgeEntry::GetPlacePosition(Vec4* out) const {
    HandleAndTransform place;
    // The position is copied into `out` before the local record ends, so no pointer into it
    // escapes.
    return &(*out = GetPlace(&place)->transform.position);
}

KnowledgeSummary* KnowledgeEntry::GetSummary(KnowledgeSummary* out) const {
    *out = KnowledgeSummary{Owner, Level, Kind, static_cast<uint8_t>(IsAlarmed() ? 1 : 0)};
    return out;
}

float KnowledgeEntry::DistanceSqToOwner() const {
    const WorldEntity* owner = Owner.Resolve();
    if (owner == nullptr) return kNeverDistance;
    static ProfileRecord record{"distance to owner"};
    const ScopedProfile profile(&record);
    // Measures to the remembered position, not to the live subject, and does not check that one is
    // known; GetDistance makes that check.
    return DistanceSquared3(owner->transform.position, Perception.lastPosition.transform.position);
}

float KnowledgeEntry::DistanceToOwner() const {
    const float squared = DistanceSqToOwner();
    // The marker value must pass through unrooted: the root of FLT_MAX is about 1.8e19, which a
    // caller comparing with kNeverDistance would take for a real distance. The exact comparison
    // works because DistanceSqToOwner returns that very constant.
    return squared == kNeverDistance ? kNeverDistance : std::sqrt(squared);
}

uint8_t* KnowledgeEntry::GetSubjectTeam(uint8_t* out) const {
    const WorldEntity* entity = Perception.secondHandle.Resolve();
    if (entity == nullptr) entity = Perception.subjectHandle.Resolve();
    *out = entity != nullptr ? entity->team : kDefaultTeam;
    return out;
}

bool KnowledgeEntry::GetTargetDescription(TargetDescription* out) const {
    // On false nothing in `out` has been written.
    if (!HasPosition()) return false;
    const Vec4 position = Perception.lastPosition.transform.position;
    const ReachObject* reach = ReachObject::Cast(GetSubjectEntity());
    const bool reachCase = reach != nullptr && reach->reachCount > 0;
    if (reachCase) {
        // For a subject with reach points the three points fall together, 1.0 + 0.5 = 1.5 above
        // the position. Otherwise they run downwards: the probe point at 1.6 or 1.4, then 1.0,
        // then the position itself.
        out->points[0] = out->points[1] = out->points[2] = position + kThirdOffset + kDescriptionBase;
    } else {
        GetProbePoint(&out->points[0]);
        out->points[1] = position + kThirdOffset;
        out->points[2] = position;
    }
    GetSubjectHandle(&out->handle);
    WorldEntity* owner = Owner.Resolve();
    out->bytes[0] = CharacterVariantD::CastAny(owner) != nullptr ? 1 : 0;
    out->bytes[1] = 1;
    out->bytes[2] = reachCase ? 1 : 0;
    out->bytes[3] = CharacterVariantA::CastAny(owner) != nullptr ? 1 : 0;
    return true;
}

// ---- tests and values ----

bool KnowledgeEntry::HasMarkedPoint3(Vec4* out) const {
    // `out` keeps its old value when the point is not marked, unlike in HasContactWithin.
    if ((Flags0 & kF0MarkedThird) == 0) return false;
    *out = MarkedPoints[2];
    return true;
}

bool KnowledgeEntry::HasMarkedPoint4(Vec4* out) const {
    if ((Flags0 & kF0MarkedFourth) == 0) return false;
    *out = MarkedPoints[3];
    return true;
}

bool KnowledgeEntry::IsVisibleWithin(GameTime duration) const {
    // Slot 1 only tells whether the pair is in use; the age is taken from slot 0. The limit is
    // exclusive here, so a stamp exactly `duration` old fails, whereas WithinTime would accept it.
    return VisibilityStamps[1] > kNeverThreshold && Now() - VisibilityStamps[0] < duration;
}

bool KnowledgeEntry::IsVisibleAgain() const {
    // Equal stamps count: with both set, 500 against 500 is true and 400 against 500 is false.
    return VisibilityStamps[1] > kNeverThreshold && VisibilityStamps[0] >= VisibilityStamps[1];
}

// The point is written whatever the answer, so a caller must go by the returned value and not by
// `out`.
bool KnowledgeEntry::HasContactWithin(Vec4* out, GameTime duration) const {
    *out = ContactPoint;
    return Now() - ContactStamp < duration;
}

// The tier record can switch the value off ahead of everything else, even override C. Unlike the A
// and B values, no override here depends on the subject's class.
float KnowledgeEntry::GetValueC() {
    if ((GetTierRecord4()->flags & TierRecord4::kNoValueC) != 0) return 0.0f;
    if ((Flags1 & kF1OverrideC) != 0) return OverrideValues[2];
    if ((Flags1 & kF1OverrideA) == 0) {
        AwarenessState* state = CurrentState();
        return state != nullptr ? state->ThirdValueQuery() : kFull;
    }
    // With override A set the state is not asked, and the answer is all or nothing: overrides of
    // 0.2 and 0 give the full value, and 0 and 0 give 0.
    return OverrideValues[0] > 0.0f || OverrideValues[1] > 0.0f ? kFull : 0.0f;
}

float KnowledgeEntry::GetSearchRadius() const {
    GameTime since;
    const double seconds = static_cast<double>(*TimeSinceReported(&since)) * kClockToSeconds;
    // The radius grows in step with the time since the last report: 5 seconds at a growth of 1.5
    // give 5 * 1.5 * 2 = 15.
    return static_cast<float>(seconds) * GetSharedSettingsRecord()->searchGrowth * 2.0f;
}

float KnowledgeEntry::GetRange() const {
    const Character* subject = Character::Cast(GetSubjectEntity());
    if (subject == nullptr) return GetSharedSettingsRecord()->defaultRange;
    const WorldEntity* owner = Owner.Resolve();
    return subject->GetRangeFor(owner != nullptr ? owner->team : kDefaultTeam);
}

// Tells whether the subject has moved further from its reported place than its scaled reach. With
// a reach of 6 and a scale of 1.5 the limit is 9, so a move of 10 compares 100 with 81 and is
// beyond. Without a reported place or a live subject the answer is false.
bool KnowledgeEntry::IsBeyondReach() const {
    if ((Perception.flags & PerceptionRecord::kReportedFromDescriptor) == 0) return false;
    WorldEntity* subjectEntity = GetSubjectEntity();
    if (subjectEntity == nullptr) return false;
    const Vec4 reported = Perception.reportedPosition.transform.position;
    const Vec4 actual = subjectEntity->transform.position;
    const float dy = actual.y - reported.y;
    float reach = GetSharedSettingsRecord()->defaultReach;
    if (const Character* subject = Character::Cast(subjectEntity)) {
        const WorldEntity* owner = Owner.Resolve();
        // The height difference goes in squared, so a subject above and one below its reported
        // place are treated alike.
        reach = subject->GetReachFor(owner != nullptr ? owner->team : kDefaultTeam, dy * dy);
    }
    const float limit = reach * GetTierRecord4()->reachScale;
    return DistanceSquared3(reported, actual) > limit * limit;
}

bool KnowledgeEntry::CanNavigateTo(int32_t* out) const {
    if (!HasPosition()) return false;
    const Character* owner = ResolveOwner();
    return owner != nullptr &&
           Character::NavQueryPointValue(owner, Perception.lastPosition.transform.position, out);
}

bool KnowledgeEntry::CanReach(float reach) const {
    if (!HasPosition()) return false;
    const Character* owner = ResolveOwner();
    return owner != nullptr && LineTests::CanReach(owner, Perception.lastPosition.transform.position, reach);
}

const char* KnowledgeEntry::GetDebugName(const char* fallback) const {
    const StateDescriptor* descriptor = Runner.GetCurrentDescriptor();
    return descriptor != nullptr && descriptor->name != nullptr ? descriptor->name : fallback;
}

void KnowledgeEntry::ClearOverrideA() {
    Flags1 &= static_cast<uint8_t>(~kF1OverrideA);
    OverrideValues[0] = 0.0f;
}

void KnowledgeEntry::ClearOverrideB() {
    Flags1 &= static_cast<uint8_t>(~kF1OverrideB);
    // Zeroing matters beyond the flag: GetValueC reads this slot whenever override A is set,
    // without testing the bit of override B, so a value left behind would still count there.
    OverrideValues[1] = 0.0f;
}

void KnowledgeEntry::ClearOverrideC() {
    Flags1 &= static_cast<uint8_t>(~kF1OverrideC);
    OverrideValues[2] = 0.0f;
}

// ---- runner ----

void KnowledgeEntry::SwitchToLevel(int32_t level, std::source_location loc) {
    const StateDescriptor* descriptor = AwarenessStates::ForLevel(level);
    // A level without a descriptor is ignored, and the runner is left as it was.
    if (descriptor != nullptr) StateRunner::SwitchTo(&Runner, descriptor, nullptr, 0, loc);
}

AwarenessState* KnowledgeEntry::CurrentState() const {
    // The cast is unchecked, so nothing but awareness states may be started on this runner. A null
    // result stays null, and callers test for it.
    return static_cast<AwarenessState*>(Runner.GetCurrent());
}

Character* KnowledgeEntry::ResolveOwner() const {
    return Character::Cast(Owner.ResolveAndTouch());
}
