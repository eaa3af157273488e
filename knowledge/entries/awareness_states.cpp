/*
 * Drives a knowledge entry through five levels, one state class for each. Incoming descriptors
 * feed the entry's awareness meter and, where the variant accepts them, its position, sight level,
 * hear level and stamps. The Update methods read the meter, the stamps and the owner's situation
 * to decide whether to ask the entry for another level. The new state's Enter then writes that
 * level back and resets its own timers. The states share data through the entry, so a step that
 * reads an old stamp or position has to run before the step that overwrites it.
 */
#include "knowledge/entries/awareness_states.h"
#include "options/spring_damper.h"

#include <algorithm>

#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "knowledge/knowledge_run_counts.h"
#include "knowledge/relation_table.h"
#include "navigation/event_hearing.h"
#include "navigation/perception_profile.h"
#include "navigation/sight/target_veto.h"
#include "navigation/timed_status.h"
#include "options/tier_record4.h"
#include "world/world_entity_manager.h"

namespace {

// The meter's top doubles as the "yes" answer of the value queries and as the mark a level must
// reach to cause a switch.
constexpr float kFull = AwarenessMeter::kFullLevel;
// How long after entry an alert can still report a threat.
constexpr GameTime kThreatWindow = Units(600);
constexpr GameTime kRecentSight = Units(300);
constexpr GameTime kRecentSound = Units(30);

// The level states' name hashes; level 0's is none of these.
constexpr uint64_t kSuspectName = 0x275e858ee64244f5;
constexpr uint64_t kAlertName = 0x12da28d4662b1049;
constexpr uint64_t kSearchName = 0xb52f6b2e5a4bc127;
constexpr uint64_t kStandDownName = 0x4f5ee9b48a97e21b;

template <typename State>
constexpr StateDescriptor Describe(const char* name, uint64_t hash) {
    // The state is built in place inside the entry's runner block, so a state class that outgrows
    // the block stops the build here instead of overrunning memory at run time.
    static_assert(sizeof(State) <= KnowledgeEntry::kRunnerBlockSize,
                  "a state must fit the entry's runner block");
    return StateDescriptor{&CreateStateInPlace<State>, name, hash, sizeof(State)};
}

// The index is the level: ForLevel reads this table by position while LevelOf maps the hashes
// back, so a reordered or added state needs both changed together.
constexpr StateDescriptor kLevelStates[5] = {
    Describe<WatchState>("WatchState", HashName64("WatchState", 10)),
    Describe<SuspectState>("SuspectState", kSuspectName),
    Describe<AlertState>("AlertState", kAlertName),
    Describe<SearchState>("SearchState", kSearchName),
    Describe<StandDownState>("StandDownState", kStandDownName),
};

bool IsKind(const TrackedRecord* d, uint64_t hash) {
    return d->TypeHash() == hash;
}

}  // namespace

namespace AwarenessStates {

// Levels 0 to 4 give a descriptor; any other number, negative ones included, gives null.
const StateDescriptor* ForLevel(int32_t level) {
    return level >= 0 && level < 5 ? &kLevelStates[level] : nullptr;
}

// Inverse of ForLevel. Null and unknown names fall to level 0, which is also how the watch state
// itself is recognised, since its hash has no case here.
int32_t LevelOf(const StateDescriptor* descriptor) {
    if (descriptor == nullptr) return 0;
    switch (descriptor->nameHash) {
        case kSuspectName:
            return 1;
        case kAlertName:
            return 2;
        case kSearchName:
            return 3;
        case kStandDownName:
            return 4;
        default:
            return 0;
    }
}

// A pending switch wins over the running state, so a caller asking between the request and the
// change gets the level the entry is heading for.
int32_t LevelOfRunner(const StateRunner* runner) {
    if (const StateDescriptor* pending = runner->GetPendingSwitch()) return LevelOf(pending);
    return LevelOf(runner->GetCurrentDescriptor());
}

}  // namespace AwarenessStates

// ---- common ----

void AwarenessState::Enter(const void* enteredWith) {
    // The derived Enter methods call this first and then set up their own fields; the entry and
    // its clock are required, since the level and the entry stamp come from them.
    KnowledgeEntry* entry = Entry();
    if (entry == nullptr) AssertFail("entry != nullptr", "an awareness state without its entry");
    const EntityClock* clock = entry->GetClock();
    if (clock == nullptr) AssertFail("clock != nullptr", "an awareness entry without a clock");
    argument = enteredWith;
    EnteredAt = clock->now;
    entry->Level = GetLevel();
    CountLevelEntered(entry->Level);
    // Logged before EnteredStateName is overwritten, because the old name is the "from" side of
    // the transition.
    entry->LogTransition(entry->EnteredStateName, descriptor != nullptr ? descriptor->nameHash : 0,
                         std::source_location::current());
    entry->EnteredStateName = descriptor != nullptr ? descriptor->nameHash : 0;
}

bool AwarenessState::HasRecentStimulus(int32_t kind, GameTime duration) {
    return Entry()->CheckRecentStimulus(kind, duration, true);
}

float AwarenessState::FirstValueQuery(float /*argument*/, bool /*classTest*/) {
    return kFull;
}

float AwarenessState::SecondValueQuery(float /*argument*/, bool /*classTest*/) {
    return kFull;
}

float AwarenessState::ThirdValueQuery() {
    return kFull;
}

int32_t AwarenessState::GetReactionCategory(const void* /*settings*/) const {
    return 2;
}

float AwarenessState::GetAwarenessLevel(int32_t* reason) const {
    return Entry()->Awareness.Level(reason);
}

// All or nothing: 1 when a stimulus test passes, otherwise 0. A nonzero switch turns its test off.
// Recent sight alone is not enough: the sight maximum must be above zero, or the running state
// must be level 1 or 2 with the subject not yet known to the team. At level 3 with sight at zero,
// the answer rests on hearing and status.
float AwarenessState::CommonThreatValue() {
    KnowledgeEntry* entry = Entry();
    if (KnowledgeSwitches::threatTestSight == 0 && HasRecentStimulus(3, kRecentSight)) {
        const int32_t level = AwarenessStates::LevelOf(entry->Runner.GetCurrentDescriptor());
        if (entry->Awareness.SightMaximum() > 0.0f ||
            ((level == 1 || level == 2) && !EventPost::IsSubjectKnownToTeam(entry)))
            return kFull;
    }
    if (KnowledgeSwitches::threatTestHearing == 0 && entry->RecentStimulus(2, kRecentSound)) return kFull;
    if (KnowledgeSwitches::threatTestStatus == 0 && entry->RecentStimulus(1, kRecentSound)) return kFull;
    return 0.0f;
}

// ---- descriptor-arrived variants ----

void AwarenessState::FeedMeter(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    entry->Awareness.TakeDescriptor(entry->ResolveOwner(), entry, d);
}

// The meter is fed before any test, so even a descriptor that is too old for the entry still
// counts towards awareness. Acceptance renews LevelSince, and the handler chosen by kind makes its
// own acceptance test again.
void AwarenessState::TakeFull(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    entry->ResolveOwner();
    FeedMeter(d);
    if (entry->AcceptsDescriptor(d)) entry->LevelSince = entry->Now();
    // A status descriptor is dated by the event it tells of, the other kinds by their own stamp.
    // One older than LastAccepted changes nothing beyond this point.
    const GameTime t =
        IsKind(d, kTrackedRecordDTypeHash) ? static_cast<const TrackedRecordD*>(d)->eventStamp : d->StampTime;
    if (t < entry->LastAccepted) return;
    switch (d->TypeHash()) {
        case kTrackedRecordETypeHash:
            TakeSightDescriptor(d);
            break;
        case kTrackedRecordATypeHash:
            TakeEventDescriptor(d);
            break;
        case kTrackedRecordDTypeHash:
            TakeStatusDescriptor(d);
            break;
        case kTrackedRecordBTypeHash:
            TakeKindBDescriptor(d);
            break;
        default:
            break;
    }
}

void AwarenessState::TakeMeterOnly(const TrackedRecord* d) {
    Entry()->ResolveOwner();
    FeedMeter(d);
}

// Status descriptors bypass the meter here and can only move the position. Event descriptors reach
// the meter when accepted, and the remaining kinds reach it without a test.
void AwarenessState::TakeStatusFirst(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    entry->ResolveOwner();
    if (IsKind(d, kTrackedRecordDTypeHash)) {
        const GameTime eventStamp = static_cast<const TrackedRecordD*>(d)->eventStamp;
        GameTime newest;
        const bool newer = eventStamp > *entry->GetNewestStamp(&newest);
        // A guarded entry needs only a stamp later than its last status; otherwise the event must
        // be newer than the entry's newest stamp. With a status stamp of 100 and a newest stamp of
        // 150, an event at 120 is taken only by a guarded entry.
        if ((entry->IsGuarded() && eventStamp > entry->Perception.statusStamp) || newer) {
            entry->Perception.statusStamp = eventStamp;
            entry->ApplyPosition(d, false);
        }
        return;
    }
    if (IsKind(d, kTrackedRecordATypeHash)) {
        if (entry->AcceptsDescriptor(d)) FeedMeter(d);
        return;
    }
    FeedMeter(d);
}

void AwarenessState::TakeMeterAndPosition(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    entry->ResolveOwner();
    FeedMeter(d);
    if (entry->AcceptsDescriptor(d)) entry->ApplyPosition(d, false);
}

// Unlike TakeSightDescriptor, this overwrites the sight level without an acceptance test, so it
// can go down as well as up, and a sight descriptor does not move the position.
void AwarenessState::TakeMeterAndSightLevel(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    entry->ResolveOwner();
    FeedMeter(d);
    if (IsKind(d, kTrackedRecordETypeHash)) {
        entry->SightLevel = static_cast<const TrackedRecordE*>(d)->SightLevel();
    } else if (IsKind(d, kTrackedRecordDTypeHash)) {
        TakeStatusDescriptor(d);
    } else if (entry->AcceptsDescriptor(d)) {
        entry->ApplyPosition(d, false);
    }
}

void AwarenessState::TakeSightDescriptor(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    // A rejected sight clears the level, while an accepted one can only raise it: from 2, an
    // accepted level 1 leaves 2, and a rejected descriptor leaves 0.
    if (!entry->AcceptsDescriptor(d)) {
        entry->SightLevel = 0;
        return;
    }
    const auto* sight = static_cast<const TrackedRecordE*>(d);
    entry->ApplyPosition(d, false);
    // The item kind is refreshed only while the first handle still resolves and the entry tracks
    // item kinds.
    if (sight->firstHandle.Resolve() != nullptr && entry->TracksItemKind())
        entry->UpdateItemKindFromHandleRecord(sight->firstHandle);
    entry->SightLevel = std::max(entry->SightLevel, sight->SightLevel());
}

void AwarenessState::TakeEventDescriptor(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    if (!entry->AcceptsDescriptor(d)) return;
    const auto* event = static_cast<const TrackedRecordA*>(d);
    const int32_t c = EventTypeClass(event->eventCode);
    // Event code 8 does not move the position, and it updates the item kind only when StateTestD
    // holds. Other codes do both.
    if (event->eventCode == 8) {
        if (entry->StateTestD()) entry->UpdateItemKindFromEvent(event);
    } else {
        entry->ApplyPosition(d, false);
        entry->UpdateItemKindFromEvent(event);
    }
    // The class can only raise the hear level, so a weaker event after a stronger one leaves it as
    // it was.
    entry->HearLevel = std::max(entry->HearLevel, c);
}

void AwarenessState::TakeKindBDescriptor(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    if (!entry->AcceptsDescriptor(d)) return;
    const auto* record = static_cast<const TrackedRecordB*>(d);
    entry->ApplyPosition(d, false);
    // 5 is the highest hearing class and 2 the highest sight level that the meter keeps stamps
    // for, so plain assignment cannot lower either value.
    if ((record->flags & TrackedRecordB::kHeard) != 0) entry->HearLevel = 5;
    if ((record->flags & TrackedRecordB::kSeen) != 0) {
        entry->LastRefresh = entry->Now();
        entry->SightLevel = 2;
    }
}

// The order matters, because the position test and the timed status both need the status stamp
// from before this descriptor. With a stored stamp of 100 and an event at 140, the timed status is
// stamped with 100 and the entry then moves to 140. An accepted event at 90 leaves the stamp at
// 100 but still renews KindDStamp.
void AwarenessState::TakeStatusDescriptor(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    if (!entry->AcceptsDescriptor(d)) return;
    const auto* status = static_cast<const TrackedRecordD*>(d);
    GameTime newest;
    if (status->eventStamp > entry->Perception.statusStamp &&
        (entry->IsGuarded() || status->eventStamp > *entry->GetNewestStamp(&newest)))
        entry->ApplyPosition(d, false);
    Character* owner = entry->ResolveOwner();
    if (owner != nullptr && owner->timedStatus != nullptr &&
        entry->Perception.statusStamp < status->eventStamp)
        TimedStatus::Stamp(owner->timedStatus, entry->Perception.statusStamp, true);
    entry->KindDStamp = status->StampTime;
    // Kept last, and as a maximum, so that late arrivals cannot move the status stamp backwards.
    entry->Perception.statusStamp = std::max(entry->Perception.statusStamp, status->eventStamp);
}

// ---- classes ----

int32_t SuspectState::GetReactionCategory(const void* /*settings*/) const {
    // The flag stays set until Update has spent its one radius check. Until then the state answers
    // -1 here and reports no threat.
    return (flags & kCheckRadiusOnce) != 0 ? -1 : 2;
}

float SuspectState::GetThreatValue() {
    if ((flags & kCheckRadiusOnce) != 0) return 0.0f;
    return CommonThreatValue();
}

float AlertState::GetThreatValue() {
    // A threat is reported only inside the window after entry and only while the owner's knowledge
    // flag 1 is clear; the common stimulus tests decide the rest.
    KnowledgeEntry* entry = Entry();
    const Character* owner = entry->ResolveOwner();
    if (entry->Now() - EnteredAt >= kThreatWindow) return 0.0f;
    // Without its owner the knowledge flag cannot be read: no threat.
    if (owner == nullptr || Character::IsKnowledgeSetFlag1(owner)) return 0.0f;
    return CommonThreatValue();
}

// False only for a class-P subject in mode 3 while kEntered is set, which lasts from Enter to the
// start of the first Update.
bool AlertState::ReactTest() const {
    const KnowledgeEntry* entry = Entry();
    return entry->GetMode() != 3 || !IsEntityClassP(entry->GetSubjectEntity()) || (flags & kEntered) == 0;
}

int32_t AlertState::GetModeKind() const {
    return Entry()->GetMode() == 1 ? 2 : 12;
}

// Writes the centre and radius of the area to search. The radius grows with the time since the
// last report and is held between two tier-scaled limits. With a growth of 2 per second and limits
// of 5 and 30, it is 5 after one second, 20 after ten and 30 after a minute.
bool StandDownState::GetSearchSphere(float out[4]) {
    KnowledgeEntry* entry = Entry();
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const TierRecord4* tier = GetTierRecord4();
    GameTime since;
    const float t =
        static_cast<float>(static_cast<double>(*entry->TimeSinceReported(&since)) * kClockToSeconds);
    const float growth = settings->searchGrowth * tier->searchFactors[0];
    const float lo = settings->minSearchRadius * tier->searchFactors[1];
    const float hi = settings->maxSearchRadius * tier->searchFactors[2];
    out[0] = Point.x;
    out[1] = Point.y;
    out[2] = Point.z;
    // The upper limit is applied last, so it wins if scaling ever puts the lower one above it.
    out[3] = std::min(std::max(t * growth, lo), hi);
    return true;
}

// ---- enter and update ----

namespace {

// Below it the meter counts as low.
constexpr float kLowThreshold = 0.1f;
// A suspect variant-D subject is suspected this long (seconds) whatever the settings say.
constexpr float kVariantDSuspectTime = 4.0f;
// How long the meter must stay low before an unguarded search ends; a class-P subject's shared
// stamp B must be at least this old too.
constexpr GameTime kSearchLowWindow = Units(150);
// How long after a large jump of the subject an alert that is not alarmed goes over to searching.
constexpr GameTime kLostWindow = Units(300);
// Used twice: as the hold after a new descriptor in the lost-sight rule, and as the contact age
// above which an alert may follow its subject.
constexpr GameTime kDescriptorWindow = Units(75);
// Until this much time has passed since entry, the stand-down point stays where the subject was
// last placed.
constexpr GameTime kStandDownFollowAfter = Units(900);
// The react delay of a variant-D owner: base plus a random share of the spread (seconds).
constexpr float kReactDelayBase = 0.5f;
constexpr float kReactDelaySpread = 1.0f;
// The wait in seconds, before tier scaling, for entries whose StateTestH fails; the others take
// theirs from the settings.
constexpr float kRetreatConstant = 10.0f;
constexpr uint8_t kClassFlag = 1u << 1;
// A subject with this tag is followed no further once its position is taken, and a paired
// character with it keeps sight from being lost.
constexpr uint64_t kUnfollowedTag = 0xb763dedee31b4d0b;
// The roles whose holders keep their suspicion, their search hold or their class-P search.
constexpr uint64_t kSuspectHoldRole = 0xcefe7301d3f21707;
constexpr uint64_t kSearchHoldRole = 0x2a0c89412e1d5910;
constexpr uint64_t kSearchKeepRole = 0x2e0cb1c10862e622;
// Either role keeps a pressing pursuer on its subject once the retreat wait has passed.
constexpr uint64_t kPursuitHoldRoles[] = {0xbeba0bd0cbfa9676, 0x21b06238fc4153dd};
// A reaction this recent keeps an alerted owner's sight.
constexpr GameTime kReactionWindow = Units(600);
// Modules that hold the meter while searching, and the one that never does.
constexpr uint64_t kHoldingModule = 0x917da9ed8f4c1811;
constexpr uint64_t kNeverHoldingModule = 0xb222584edc014215;
// An alert about one of these events near an allied controller raises the alarm, and the
// owner keeps the event's name under the alarm value key.
constexpr uint64_t kAlarmNames[] = {
    0x506641c1070dfee,  0x15e921059eff70c9, 0x2a3164cb4a1c95d9, 0x3d39134925954634, 0x5b0fb8e0bbbf552b,
    0x603671b8787c6f33, 0x8502a9c43b674354, 0xa2aa922866d0479d, 0xcf576d288d014eac, 0xde3bf97314ccc775};
constexpr uint64_t kAlarmValueKey = 0xa2f7d0d01cc14587;
// A stand-down near an allied controller reports the subject, and the group's leader when it
// stands for a live character.
constexpr uint64_t kStandDownReport = 0x13e0075deef444c3;
constexpr uint64_t kLeaderLinkedKey = 0x8f04d42893c60e84;
constexpr uint64_t kLeaderIdKey = 0xbf851f3120ce8d7b;
constexpr uint64_t kOtherEntityKey = 0x16f3e46051eee3e8;
constexpr uint64_t kSubjectFlaggedKey = 0x89a973bf9a0215d8;
// Report inserts at most four values, so the fixed storage is not filled.
constexpr int32_t kReportCapacity = 32;
// How long past the coordinator's now a reported stand-down holds the group's stamp C.
constexpr GameTime kStandDownReportHold = Units(1800);
constexpr uint64_t kAlarmEvent = 0xf704515bcd62cbb4;

bool IsAlarmName(uint64_t name) {
    return std::find(std::begin(kAlarmNames), std::end(kAlarmNames), name) != std::end(kAlarmNames);
}

// Posted with the owner's id when it stands down from a class-P subject.
constexpr uint64_t kStandDownFromClassP = 0x7332fdb4f7cac915;

// Null counts as not flagged, which lets callers pass an unresolved owner or a failed cast
// directly.
bool CarriesClassFlag(const WorldEntity* entity) {
    return entity != nullptr && (entity->flags & kClassFlag) != 0;
}

float FrameSeconds(const KnowledgeEntry* entry) {
    return static_cast<float>(static_cast<double>(entry->GetClock()->elapsed) * kClockToSeconds);
}

// The opposite conversion to FrameSeconds. Settings hold seconds while stamps are in clock units,
// so a setting passes through here before it is compared with a difference of stamps.
GameTime SecondsToUnits(float seconds) {
    return static_cast<GameTime>(static_cast<double>(seconds) * kSecondsToClock);
}

// A hit started a reaction of the owner within the reaction window.
bool ReactedRecently(const Character* owner, GameTime now) {
    // The first test rules out an owner with no valid reaction stamp; without it the subtraction
    // would work on a marker instead of a time.
    return owner->lastReactionStamp >= kEarliestValidTime && now - owner->lastReactionStamp < kReactionWindow;
}

// The owner's coordinator asks the role of the owner itself.
bool OwnerHoldsRole(const Character* owner, uint64_t role) {
    return owner != nullptr && CoordinatorQueries::TestMember(owner, owner, role);
}

// The stored event descriptor's value becomes the entry's when one is stored.
void CopyStoredEventValue(KnowledgeEntry* entry) {
    const TrackedRecordA& stored = entry->Awareness.LastEvent;
    if (stored.Stamped != 0) entry->Perception.descriptorValue = stored.value;
}

// The owner has a confirmed entry about the player's character.
bool OwnerConfirmsPlayer(const Character* owner) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr || owner->knowledge == nullptr) return false;
    const KnowledgeEntryBase* entry =
        ActorKnowledge::FindNewestByHandle(owner->knowledge, player->GetHandle());
    return entry != nullptr && entry->StateTestD();
}

// The character's event memory, or, for a variant A without one, its live bound character's.
const EventTracker* EncounterMemoryOf(const Character* character) {
    if (character->eventTracker != nullptr) return character->eventTracker;
    const CharacterVariantA* variant = CharacterVariantA::CastAny(const_cast<Character*>(character));
    const Character* bound =
        variant != nullptr ? Character::Cast(variant->boundCharacter.Resolve()) : nullptr;
    return bound != nullptr ? bound->eventTracker : nullptr;
}

// With orEngaged set, a primary record that passes StateTestB is enough; without it only
// StateTestD counts. A null owner or a missing record gives false.
bool PrimaryIsConfirmed(const Character* owner, bool orEngaged) {
    const KnowledgeEntryBase* primary =
        owner != nullptr ? Character::GetPrimaryKnowledgeRecord(owner) : nullptr;
    return primary != nullptr && (primary->StateTestD() || (orEngaged && primary->StateTestB()));
}

}  // namespace

// Advances the meter by one frame, so an Update must call it once and before it reads the level.
// The alert's Update does not call it; there the meter changes through arriving descriptors.
void AwarenessState::FeedMeterOnce(bool holdDecay) {
    KnowledgeEntry* entry = Entry();
    entry->Awareness.Update(entry->ResolveOwner(), entry, entry->MeterCap(), entry->Perception.subjectHandle,
                            holdDecay);
}

// Moves to any level, lower ones included. Asking for the current level leaves LevelSince alone,
// so that stamp marks a real change.
void AwarenessState::Raise(int32_t level) {
    KnowledgeEntry* entry = Entry();
    if (entry->Level == level) return;
    entry->LevelSince = entry->Now();
    entry->SwitchToLevel(level);
}

void WatchState::Enter(const void* argument) {
    AwarenessState::Enter(argument);
    KnowledgeEntry* entry = Entry();
    // The second argument keeps the stamps, so what was perceived before the reset can still count
    // as recent.
    entry->Awareness.Reset(false, false);
    entry->SightLevel = entry->HearLevel = 0;
    entry->LastRefresh = entry->Now();
}

// Translates the meter's reason to the stimulus numbering, which runs the other way: sight is 3
// there and 1 here, status is 1 there and 3 here, and hearing is 2 in both.
int32_t WatchState::GetStimulusKind() const {
    int32_t reason = AwarenessMeter::kReasonNone;
    Entry()->Awareness.Level(&reason);
    switch (reason) {
        case AwarenessMeter::kReasonSight:
            return 1;
        case AwarenessMeter::kReasonHearing:
            return 2;
        case AwarenessMeter::kReasonStatus:
            return 3;
        default:
            return 0;
    }
}

void WatchState::Update() {
    KnowledgeEntry* entry = Entry();
    FeedMeterOnce();
    Character* owner = entry->ResolveOwner();
    const Character* actor = entry->SubjectActor();
    const int32_t mode = entry->GetMode();
    // A mode 1 subject that is out of action skips the meter's verdict. A recent stimulus of kind
    // 3 or 2 places the entry at the body and goes to level 2; without one the entry stays as it
    // is. Either way the frame ends here.
    if (mode == 1 && actor != nullptr && actor->IsOutOfAction()) {
        if (HasRecentStimulus(3, kRecentSight) || HasRecentStimulus(2, kRecentSight)) {
            HandleAndTransform place;
            place.handle = actor->GetHandle();
            Transform::CopyConstruct(&place.transform, &actor->transform);
            entry->SetPosition(place, entry->Now());
            entry->Perception.sourceHandle.Clear();
            if (entry->Level != 2) entry->SwitchToLevel(2);
        }
        return;
    }
    AwarenessMeter& meter = entry->Awareness;
    int32_t reason = 0;
    if (meter.Level(&reason) < kFull) return;
    int32_t level = 2;
    const bool full = meter.IsFull() || CarriesClassFlag(owner);
    // From here a filled meter picks the level. A full one, or an owner with the class flag, gives
    // 2. Otherwise, outside mode 1, the owner's primary record decides. In mode 1 an event with
    // argument 0 and hearing at the top gives 3, and anything else keeps 2.
    if (full) {
        CopyStoredEventValue(entry);
    } else if (mode != 1) {
        // An owner already confirmed or engaged elsewhere goes to 2 when hearing or status filled
        // the meter; if sight filled it, or there is no such record, suspicion at 1 comes first.
        level = PrimaryIsConfirmed(owner, true) && GetStimulusKind() != 1 ? 2 : 1;
    } else if (meter.LastEvent.Stamped != 0 && meter.LastEvent.eventArg == 0 && meter.HearingValue >= kFull) {
        level = 3;
    } else {
        CopyStoredEventValue(entry);
    }
    if (level == entry->Level) return;
    entry->LevelSince = entry->Now();
    entry->SwitchToLevel(level);
    entry->RefreshFromStoredDescriptors();
}

void SuspectState::Enter(const void* argument) {
    AwarenessState::Enter(argument);
    KnowledgeEntry* entry = Entry();
    entry->Flags1 |= KnowledgeEntry::kF1Noticed;
    entry->Awareness.Reset(true, false);
    entry->SightLevel = entry->HearLevel = 0;
    // Plain assignment, so a cached event flag from an earlier stay is dropped along with arming
    // the radius check.
    flags = kCheckRadiusOnce;
    // Counted in seconds and used up by Update only in frames where the meter is low.
    Countdown = CharacterVariantD::CastAny(entry->GetSubjectEntity()) != nullptr
                    ? kVariantDSuspectTime
                    : GetSharedSettingsRecord()->suspectTime;
    // The search runs once, around the position known on entry, and its result is kept in the
    // state; the count records whether it found anything.
    CountAreaQuery(
        AreaQuery::Run(kAreaQueryKey, entry->Perception.lastPosition.transform.position, &queryResult) > 0);
}

void SuspectState::Update() {
    KnowledgeEntry* entry = Entry();
    Character* owner = entry->ResolveOwner();
    const int32_t mode = entry->GetMode();
    // Latched: once the flag has been found set, the lookup is not repeated during this stay.
    if ((flags & kEventFlagCached) == 0 && owner != nullptr &&
        EventPost::GetFlagForActor(Character::GetRegistryEntry(owner), entry->SubjectActor()) != 0)
        flags |= kEventFlagCached;
    // Decided before the meter is stepped, so a confirmed primary record takes a mode 1 entry to
    // alert however little was perceived.
    if (mode == 1 && PrimaryIsConfirmed(owner, false)) {
        Raise(2);
        return;
    }
    FeedMeterOnce();
    int32_t reason = 0;
    const float level = entry->Awareness.Level(&reason);
    bool notice = level >= kFull;
    // Below full, one chance remains: a subject reported by a descriptor, with at least some
    // awareness, is noticed if it stands within the radius.
    if (!notice && (flags & kCheckRadiusOnce) != 0 && entry->GetSubjectEntity() != nullptr &&
        (entry->GetPerception()->flags & PerceptionRecord::kReportedFromDescriptor) != 0 && level > 0.0f) {
        // Cleared before the distance is measured, so a failed check is not repeated, and the
        // state's threat and reaction answers open up from now on.
        flags &= static_cast<uint8_t>(~kCheckRadiusOnce);
        const WorldEntity* subject = entry->GetSubjectEntity();
        const float common = GetSharedSettingsRecord()->suspectRadius;
        const Character* actor = entry->SubjectActor();
        // A character subject can turn the common radius into its own; other entities use the
        // common one.
        const float radius = actor != nullptr ? actor->GetSightRadius(common) : common;
        notice =
            owner != nullptr && Distance3(subject->transform.position, owner->transform.position) < radius;
    }
    if (notice && entry->Level != 2) {
        entry->LevelSince = entry->Now();
        entry->SwitchToLevel(2);
        entry->RefreshFromStoredDescriptors();
        return;
    }
    // The countdown stands still while any of these holds; it is not refilled. With 4 seconds at
    // the start, three low seconds, a spell above the threshold and one more low second use it up.
    if (level >= kLowThreshold || entry->Kind == 8 || OwnerHoldsRole(owner, kSuspectHoldRole) || mode == 1 ||
        CharacterVariantE::CastAny(owner) != nullptr)
        return;
    Countdown -= FrameSeconds(entry);
    if (Countdown <= 0.0f) entry->ForceLevel4(entry->Now());
}

// The three time marks start invalid so that nothing from an earlier alert is measured. Update
// gets the chance to stamp LastSeen before the lost-sight rule reads it.
void AlertState::Enter(const void* argument) {
    AwarenessState::Enter(argument);
    KnowledgeEntry* entry = Entry();
    entry->Awareness.Reset(true, false);
    entry->Flags1 |= KnowledgeEntry::kF1Noticed;
    LastSeen = kInvalidTime;
    RaiseAlarm();
    flags |= kEntered;
    LostSince = kInvalidTime;
    LastDescriptorAt = kInvalidTime;
}

void AlertState::RaiseAlarm() {
    KnowledgeEntry* entry = Entry();
    Character* owner = entry->ResolveOwner();
    WorldEntityManager* manager = GetWorldEntityManager();
    if (owner == nullptr || manager == nullptr || !IsAlarmName(entry->EventName) ||
        !WorldEntityManager::FindNearestAlliedController(manager, owner,
                                                         entry->Perception.lastPosition.transform.position))
        return;
    // Keeping the event name depends on the owner having named values; the alarm event below is
    // raised either way.
    if (LockedKeyVector* values = owner->GetNamedValues()) {
        SortedKeyInsertResult result;
        LockedKeyVector::InsertOrAssign(values, &result, &kAlarmValueKey,
                                        TypedValue::MakeKey(entry->EventName, ValueTag::Key));
    }
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, owner->GetHandle(), 1, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), kAlarmEvent, &context, nullptr, nullptr, 0);
}

void AlertState::Exit() {
    // Update writes this flag only while the alert runs, so leaving must clear it or the entry
    // would go on offering an old path point.
    Entry()->PathPointFlag = 0;
}

void AlertState::DescriptorArrived(const TrackedRecord* descriptor) {
    KnowledgeEntry* entry = Entry();
    // Stamped only while the entry is not alarmed. The lost-sight rule uses it to hold the alert
    // for a short time after each new descriptor.
    if (!entry->IsAlarmed() && descriptor->Stamped != 0) LastDescriptorAt = entry->Now();
    TakeMeterAndPosition(descriptor);
}

// The answer is true even when the entry is already at level 3, so a rule can return this call
// directly to say that it has ended the alert.
bool AlertState::SwitchToSearch() {
    KnowledgeEntry* entry = Entry();
    if (entry->Level == 3) return true;
    entry->LevelSince = entry->Now();
    entry->SwitchToLevel(3);
    return true;
}

// Ends the alert at level 4 when the subject carries the class flag, its event memory does not
// allow an encounter and the owner has no confirmed entry about the player. The flag test also
// turns away a null subject before its memory is read.
bool AlertState::StandDownRule() {
    KnowledgeEntry* entry = Entry();
    if (!entry->HasPosition() || entry->StateTestJ(0)) return false;
    const Character* subject = Character::Cast(entry->GetSubjectEntity());
    const Character* owner = entry->ResolveOwner();
    if (!CarriesClassFlag(subject) || owner == nullptr || OwnerConfirmsPlayer(owner)) return false;
    const EventTracker* memory = EncounterMemoryOf(subject);
    if (memory == nullptr || memory->encounterAllowed != 0) return false;
    if (entry->Level == 4) return true;
    entry->LevelSince = entry->Now();
    entry->SwitchToLevel(4);
    return true;
}

// True means the alert gives way to a search, false that it goes on. The tests run in order and
// the first that applies decides, so moving one changes which exemptions come before it. Mode 1
// and StateTestJ(0) are exempt from the whole rule.
bool AlertState::LostSightRule(GameTime sinceContact) {
    KnowledgeEntry* entry = Entry();
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    if (entry->GetMode() == 1 || entry->StateTestJ(0) || settings == nullptr) return false;
    const float timeFactor = GetTierRecord4()->timeFactor;
    const GameTime now = entry->Now();
    const Character* subjectCharacter = Character::Cast(entry->GetSubjectEntity());
    if (WorldEntity* paired =
            subjectCharacter != nullptr ? Character::GetPairedCharacter(subjectCharacter) : nullptr) {
        if (settings->pursueKind7 == 0 && entry->Kind == 7) return false;
        const Character* pairedCharacter = Character::Cast(paired);
        if (pairedCharacter != nullptr && Character::GetEngineCounterA(pairedCharacter) > 0) return false;
        if (HasTag(paired, kUnfollowedTag)) return false;
    }
    // These two kinds depend on stimulus kind 2: without a recent one the search starts at once,
    // whatever was seen.
    if ((entry->Kind == 2 || entry->Kind == 3) && !entry->RecentStimulus(2, kRecentSight))
        return SwitchToSearch();
    // The mark is set by FollowSubject when the subject jumps away. An alarmed entry survives the
    // window but drops the mark, so a new jump has to start it again.
    if (LostSince > kEarliestValidTime && now - LostSince >= kLostWindow) {
        if (!entry->IsAlarmed()) return SwitchToSearch();
        LostSince = kInvalidTime;
    }
    // The tier stretches or shortens the setting: 8 seconds with a factor of 1.5 allows 12 without
    // a sighting.
    if (now - LastSeen > SecondsToUnits(settings->lostSightTime * timeFactor)) return SwitchToSearch();
    if (entry->StateTestM()) return SwitchToSearch();
    Character* owner = entry->ResolveOwner();
    if (owner == nullptr || Character::GetRegistryEntry(owner) == nullptr) return false;
    if (ReactedRecently(owner, now)) return false;
    // The shorter of the two times counts, so a new alert gets its full pursuit time even when the
    // contact is old. With 10 seconds allowed, a contact 60 seconds ago and entry 4 seconds ago, 4
    // is compared and the pursuit goes on. Without the partial-sight flag, or with a variant-E
    // owner, time does not matter here.
    const bool pursue =
        (entry->Flags2 & KnowledgeEntry::kF2PartialSight) == 0 ||
        CharacterVariantE::CastAny(owner) != nullptr ||
        SecondsToUnits(settings->pursuitTime * timeFactor) >= std::min(sinceContact, now - EnteredAt);
    if (!pursue) return SwitchToSearch();
    if (entry->IsAlarmed() || now - LastDescriptorAt < kDescriptorWindow) return false;
    GameTime newest;
    // The stamp fetched here is read again below for the retreat wait.
    if (now - *entry->GetNewestStamp(&newest) > SecondsToUnits(settings->giveUpTime)) return SwitchToSearch();
    const float w = (entry->StateTestH() ? settings->retreatTime : kRetreatConstant) * timeFactor;
    // A wait scaled to zero or less switches this last route off, and the alert stays.
    if (w <= 0.0f) return false;
    GameTime positionStamp;
    // Both the newest stamp and the position stamp must be older than the wait; one recent stamp
    // is enough to hold the alert.
    if (now - newest < SecondsToUnits(w) ||
        now - *entry->GetLastPositionStamp(&positionStamp) < SecondsToUnits(w))
        return false;
    // The holding roles matter only to entries that pass StateTestH; the others go to search as
    // soon as the wait is over.
    if (!entry->StateTestH()) return SwitchToSearch();
    for (uint64_t role : kPursuitHoldRoles) {
        if (OwnerHoldsRole(owner, role)) return false;
    }
    return SwitchToSearch();
}

// Puts the entry at the subject's present place without a new perception, then checks how far the
// subject has moved since the stored position. Update calls it only after its own gates have
// passed.
void AlertState::FollowSubject(GameTime sinceContact) {
    KnowledgeEntry* entry = Entry();
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const WorldEntity* subject = entry->SubjectActor();
    // With nobody to follow, the entry goes to search if the settings allow pursuit and
    // StateTestJ(0) does not hold.
    if (subject == nullptr) {
        if (!entry->StateTestJ(0) && settings->pursuitFlag != 0 && entry->Level != 3) {
            entry->LevelSince = entry->Now();
            entry->SwitchToLevel(3);
        }
        return;
    }
    const GameTime now = entry->Now();
    GameTime stamp;
    entry->GetLastPositionStamp(&stamp);
    // The shared record receives the subject's present position together with the stamp from
    // before this update.
    if (entry->IndexKey.IsValid())
        SharedSubjectRecord::ReportPosition(entry->IndexKey, subject->transform.position, stamp);
    // The position is already as new as this frame, so there is nothing to move.
    if (stamp >= now) return;
    // Copied and logged before SetPosition replaces it; the jump test at the end would otherwise
    // compare the new place with itself.
    const Vec4 previous = entry->Perception.lastPosition.transform.position;
    entry->LogPosition(entry->Perception.lastPositionStamp, entry->Perception.reportedStamp, false,
                       std::source_location::current());
    HandleAndTransform place;
    place.handle = subject->GetHandle();
    Transform::CopyConstruct(&place.transform, &subject->transform);
    entry->SetPosition(place, now);
    if (HasTag(subject, kUnfollowedTag)) return;
    const Character* owner = entry->ResolveOwner();
    // The allowed jump depends on who follows and how old the contact is: variant-E owners have
    // their own distance, others the far one once the contact is older than farTime, and the near
    // one before that.
    const float distance = CharacterVariantE::CastAny(const_cast<Character*>(owner)) != nullptr
                               ? settings->variantEDistance
                           : sinceContact > SecondsToUnits(settings->farTime) ? settings->farDistance
                                                                              : settings->nearDistance;
    // With a distance of 6 and a tier factor of 1.5, a move of more than 9 since the stored
    // position starts the lost window. A further jump restarts it from the present time.
    if (Distance3(subject->transform.position, previous) > distance * GetTierRecord4()->distanceFactor &&
        settings->pursuitFlag != 0)
        LostSince = now;
}

namespace {

// An owner with a sight record sees the entry's position only where the record's curve, read
// at the distance as a fraction of the tier's sight distance, reaches its threshold.
bool SightCurveConfirms(const Character* owner, const KnowledgeEntry* entry) {
    const PerceptionProfile* record = owner != nullptr ? owner->perceptionProfile : nullptr;
    // Without a sight record there is no curve to fail, so the position counts as seen.
    if (record == nullptr) return true;
    const float tierDistance = GetTierRecord4()->sightDistance;
    // Written as a negated comparison so that zero, negative and not-a-number distances all stop
    // here, before the division.
    if (!(tierDistance > 0.0f)) return false;
    const float distance =
        Distance3(owner->transform.position, entry->Perception.lastPosition.transform.position);
    // At 15 with a tier distance of 30, the curve is read at 0.5.
    return Curve::Evaluate(distance / tierDistance, record->sightCurve) >= record->sightThreshold;
}

}  // namespace

// Sightings are stamped first, then the rules that may end the alert run, and only an alert that
// survives them goes on to the react delay, the path point and following.
void AlertState::Update() {
    KnowledgeEntry* entry = Entry();
    // Ends the first-frame condition that ReactTest looks at.
    flags &= static_cast<uint8_t>(~kEntered);
    const GameTime now = entry->Now();
    Character* owner = entry->ResolveOwner();
    if (entry->HasPosition() &&
        (entry->GetPerception()->flags & PerceptionRecord::kReportedFromDescriptor) != 0 &&
        CharacterVariantD::CastAny(entry->GetSubjectEntity()) == nullptr && SightCurveConfirms(owner, entry))
        LastSeen = now;
    // Owners with the class flag skip both rules, so neither a stand-down nor lost sight ends
    // their alert here.
    if (!CarriesClassFlag(owner)) {
        if (StandDownRule()) return;
        GameTime c;
        GameTime b;
        // Contact is as recent as the later of stamp C and the shared stamp B, hence the smaller
        // of the two ages.
        const GameTime since = std::min(now - *entry->StampC(&c), now - *entry->GetSharedStampB(&b));
        if (LostSightRule(since)) return;
    }
    GameTime c;
    GameTime b;
    const GameTime sinceContact = std::min(now - *entry->StampC(&c), now - *entry->GetSharedStampB(&b));
    const Character* actor = entry->SubjectActor();
    // Drawn once, while no valid deadline is set: a random value of 0.25 gives 0.75 seconds, and
    // the range runs from 0.5 to 1.5. Without the last test the deadline would move ahead each
    // frame.
    if (actor != nullptr && actor->IsOutOfAction() && CharacterVariantD::CastAny(owner) != nullptr &&
        entry->ReactDeadline <= kEarliestValidTime)
        entry->ReactDeadline = now + SecondsToUnits(RandomFloat01() * kReactDelaySpread + kReactDelayBase);
    const Character* subjectCharacter = Character::Cast(entry->GetSubjectEntity());
    // The path point is looked up only for a flagged owner whose primary record is this entry. A
    // failed lookup clears the flag but leaves the stamp of the last success.
    if (CarriesClassFlag(owner) && subjectCharacter != nullptr && owner != nullptr &&
        Character::GetPrimaryKnowledgeRecord(owner) == entry) {
        const bool found = entry->FindVisiblePoint(subjectCharacter, &entry->PathPoint);
        entry->PathPointFlag = found ? 1 : 0;
        if (found) entry->PathPointStamp = now;
    } else {
        entry->PathPointFlag = 0;
    }
    // Any one of these keeps the entry from following: a fresh contact, a blocked or flagged
    // owner, a mode other than 3, partial sight, a vetoed target, an alarm, or an entry that may
    // not pursue.
    if (sinceContact <= kDescriptorWindow || (owner != nullptr && IsReactionBlocked(owner)) ||
        CarriesClassFlag(owner) || entry->GetMode() != 3 ||
        (entry->Flags2 & KnowledgeEntry::kF2PartialSight) != 0 || VetoesTarget(owner, actor) ||
        entry->IsAlarmed() || !entry->MayPursue())
        return;
    FollowSubject(sinceContact);
}

void SearchState::Enter(const void* argument) {
    AwarenessState::Enter(argument);
    KnowledgeEntry* entry = Entry();
    entry->Awareness.Reset(true, false);
    LowSince = kInvalidTime;
    // Recorded once on entry, so later changes in whether the entry can engage do not alter it.
    StartedUnengaged = entry->CanEngage() ? 0 : 1;
}

namespace {

// A searcher holds its meter while a holding module is active, or while its group keeps it in
// the search-hold role under any module but the one that never holds.
bool HoldsSearchMeter(const Character* owner) {
    if (owner == nullptr) return false;
    uint64_t module = 0;
    Character::GetActiveModuleId(owner, &module);
    if (module == kHoldingModule) return true;
    return module != kNeverHoldingModule && OwnerHoldsRole(owner, kSearchHoldRole);
}

}  // namespace

// A refilled meter returns the entry to alert. Otherwise the search ends by time when the entry is
// unguarded or StateTestJ(0) holds, and through the owner's timed status when it is guarded.
void SearchState::Update() {
    KnowledgeEntry* entry = Entry();
    Character* owner = entry->ResolveOwner();
    FeedMeterOnce(HoldsSearchMeter(owner));
    int32_t reason = 0;
    const float level = entry->Awareness.Level(&reason);
    // A full meter is not enough: the owner must also have a fallback tracked entity, or the
    // search carries on.
    if (level >= kFull && owner != nullptr && Character::ResolveFallbackTrackedEntity(owner) != nullptr) {
        CopyStoredEventValue(entry);
        entry->RefreshFromStoredDescriptors();
        Raise(2);
        return;
    }
    const GameTime now = entry->Now();
    if (level < kLowThreshold) {
        // Only the first low frame is stamped, so the window measures one unbroken low spell; a
        // frame at or above the threshold clears the mark.
        if (LowSince <= kEarliestValidTime) LowSince = now;
    } else {
        LowSince = kInvalidTime;
    }
    if (!entry->IsGuarded() || entry->StateTestJ(0)) {
        if (LowSince <= kEarliestValidTime || now - LowSince <= kSearchLowWindow) return;
        if (!IsEntityClassP(entry->GetSubjectEntity())) {
            // A holding entry or a busy owner puts off the return to level 0. LowSince is kept, so
            // the return happens in the first frame that is free of both, if the meter is still
            // low.
            if (entry->IsHolding() || (owner != nullptr && owner->IsBusy())) return;
            entry->LevelSince = now;
            entry->SwitchToLevel(0);
            entry->SyncRunner();
            return;
        }
        // A class-P subject is forgotten instead, unless the group keeps the owner on it.
        if (OwnerHoldsRole(owner, kSearchHoldRole) || OwnerHoldsRole(owner, kSearchKeepRole)) return;
        GameTime sharedB;
        // Someone else's recent contact, seen through the shared stamp, also keeps a class-P
        // subject from being forgotten.
        if (now - *entry->GetSharedStampB(&sharedB) < kSearchLowWindow) return;
        entry->Forget(now);
        return;
    }
    const TimedStatus* status = owner != nullptr ? owner->timedStatus : nullptr;
    if (status == nullptr) return;
    GameTime threshold;
    // An active status whose threshold has reached the entry's last status stamp covers what this
    // entry knew, so the entry is dropped.
    if (TimedStatus::IsActive(status) &&
        *TimedStatus::GetThreshold(status, &threshold) >= entry->Perception.statusStamp)
        entry->Forget(now);
    // A confirmed primary record also ends the guarded search. The timed status takes the shared
    // stamp A first, since that stamp is read from the entry about to be forgotten.
    if (PrimaryIsConfirmed(owner, false)) {
        GameTime a;
        TimedStatus::Stamp(owner->timedStatus, *entry->GetSharedStampA(&a), true);
        entry->Forget(now);
    }
}

void StandDownState::Enter(const void* argument) {
    AwarenessState::Enter(argument);
    KnowledgeEntry* entry = Entry();
    entry->Flags1 |= KnowledgeEntry::kF1Noticed;
    entry->Awareness.Reset(false, false);
    entry->SightLevel = entry->HearLevel = 0;
    entry->LastRefresh = entry->Now();
    const WorldEntity* subject = entry->GetSubjectEntity();
    Character* owner = entry->ResolveOwner();
    // The report goes out only when StateTestI holds, whereas the class-P message below needs just
    // an owner and such a subject.
    if (owner != nullptr && entry->StateTestI()) Report(owner, subject);
    if (owner != nullptr && IsEntityClassP(subject)) {
        EventQueue::PostNamed(GetGlobalMessageQueue(), kStandDownFromClassP,
                              TypedValue::MakeKey(owner->scriptId, ValueTag::Key));
    }
    // The point starts at the last known position with no velocity, so the later easing begins
    // from rest.
    Point = entry->Perception.lastPosition.transform.position;
    PointVelocity = Vec4{};
}

// Tells the event service about the stand-down if an allied controller is near the last position.
// A flagged subject whose own event memory does not allow an encounter is left out.
void StandDownState::Report(Character* owner, const WorldEntity* subject) {
    KnowledgeEntry* entry = Entry();
    const bool flagged = CarriesClassFlag(subject);
    const Character* subjectCharacter = Character::Cast(const_cast<WorldEntity*>(subject));
    if (flagged && subjectCharacter != nullptr && subjectCharacter->eventTracker != nullptr &&
        subjectCharacter->eventTracker->encounterAllowed == 0)
        return;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr || !WorldEntityManager::FindNearestAlliedController(
                                  manager, owner, entry->Perception.lastPosition.transform.position))
        return;
    Character* first = nullptr;
    ActorCoordinator* coordinator = Character::GetCoordinator(owner);
    if (coordinator != nullptr) ActorCoordinator::FindFirstWithActiveStatus(coordinator, &first, true);
    const CharacterVariantA* leader = CharacterVariantA::CastAny(first);
    const bool leaderLinked = leader != nullptr && leader->boundCharacter.Resolve() != nullptr;
    EventContextWithNearby context;
    // A leader standing for a live character is replaced by that character in the context;
    // otherwise the owner is named.
    EventContext::ConstructWithNearby(&context, leaderLinked ? leader->boundCharacter : owner->GetHandle(), 0,
                                      1, nullptr);
    // The vector borrows this local array, so both must stay alive until the event has been
    // raised.
    KeyedValue storage[kReportCapacity];
    LockedKeyVector values;
    values.vector.items = storage;
    values.vector.capacity = kReportCapacity;
    SortedKeyInsertResult result;
    if (leaderLinked) {
        LockedKeyVector::InsertOrAssign(&values, &result, &kLeaderLinkedKey, TypedValue::MakeBool(true));
        LockedKeyVector::InsertOrAssign(&values, &result, &kLeaderIdKey,
                                        TypedValue::MakeKey(first->scriptId, ValueTag::Key));
    }
    const TypedValue subjectId =
        TypedValue::MakeKey(subject != nullptr ? subject->scriptId : 0, ValueTag::Key);
    const TypedValue subjectFlagged = TypedValue::MakeBool(flagged);
    LockedKeyVector::Insert(&values, &result, &kOtherEntityKey, &subjectId);
    LockedKeyVector::Insert(&values, &result, &kSubjectFlaggedKey, &subjectFlagged);
    EventService::RaiseFromContext(EventService::Get(), kStandDownReport, &context, &values, nullptr, 0);
    // The maximum keeps a hold that already reaches further, so a second report can lengthen it
    // but not cut it short.
    if (coordinator != nullptr)
        coordinator->stampC = std::max(coordinator->stampC, GetEntityClock()->now + kStandDownReportHold);
}

void StandDownState::Update() {
    KnowledgeEntry* entry = Entry();
    FeedMeterOnce();
    const WorldEntity* target = entry->GetSubjectEntity();
    // Without a subject the point follows the owner's fallback tracked entity; with neither it
    // stays where it is.
    if (target == nullptr) {
        const Character* owner = entry->ResolveOwner();
        target = owner != nullptr ? Character::ResolveFallbackTrackedEntity(owner) : nullptr;
    }
    if (entry->Now() - EnteredAt >= kStandDownFollowAfter && target != nullptr) {
        const float w = GetSharedSettingsRecord()->smoothingRate;
        const float dt = FrameSeconds(entry);
        const Vec4 goal = target->transform.position;
        // The spring works on the offset from the goal, so the point closes in on the target as
        // that offset shrinks. PointVelocity carries the motion from one frame to the next.
        Point = CubicSpringStep(&PointVelocity, Point - goal, goal, w, dt);
    }
    int32_t reason = 0;
    if (entry->Awareness.Level(&reason) < kFull) return;
    // A level at the top is enough to leave, but only a meter that also passes IsFull goes
    // straight to alert; otherwise the entry returns to suspicion.
    Raise(entry->Awareness.IsFull() ? 2 : 1);
    entry->RefreshFromStoredDescriptors();
}
