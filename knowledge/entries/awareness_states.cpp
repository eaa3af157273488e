#include "knowledge/entries/awareness_states.h"

#include <algorithm>

#include "character/class/character.h"
#include "character/class/shared_settings.h"
#include "engine/core/assert.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/events/event_post.h"
#include "navigation/event_hearing.h"
#include "navigation/timed_status.h"
#include "options/tier_record4.h"

namespace {

constexpr float kFull = AwarenessMeter::kFullLevel;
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
    static_assert(sizeof(State) <= KnowledgeEntry::kRunnerBlockSize,
                  "a state must fit the entry's runner block");
    return StateDescriptor{&CreateStateInPlace<State>, name, hash, sizeof(State)};
}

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

const StateDescriptor* ForLevel(int32_t level) {
    return level >= 0 && level < 5 ? &kLevelStates[level] : nullptr;
}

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

int32_t LevelOfRunner(const StateRunner* runner) {
    if (runner->GetPendingSwitch() != nullptr) return LevelOf(runner->GetPendingSwitch());
    return LevelOf(runner->GetCurrentDescriptor());
}

}  // namespace AwarenessStates

// ---- common ----

void AwarenessState::Enter(const void* enteredWith) {
    KnowledgeEntry* entry = Entry();
    if (entry == nullptr) AssertFail("entry != nullptr", "an awareness state without its entry");
    const EntityClock* clock = entry->GetClock();
    if (clock == nullptr) AssertFail("clock != nullptr", "an awareness entry without a clock");
    argument = enteredWith;
    EnteredAt = clock->now;
    entry->Level = GetLevel();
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

void AwarenessState::TakeFull(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    entry->ResolveOwner();
    FeedMeter(d);
    if (entry->AcceptsDescriptor(d)) entry->LevelSince = entry->Now();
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

void AwarenessState::TakeStatusFirst(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    entry->ResolveOwner();
    if (IsKind(d, kTrackedRecordDTypeHash)) {
        const GameTime eventStamp = static_cast<const TrackedRecordD*>(d)->eventStamp;
        GameTime newest;
        const bool newer = eventStamp > *entry->GetNewestStamp(&newest);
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
    if (!entry->AcceptsDescriptor(d)) {
        entry->SightLevel = 0;
        return;
    }
    const auto* sight = static_cast<const TrackedRecordE*>(d);
    entry->ApplyPosition(d, false);
    if (sight->firstHandle.Resolve() != nullptr && entry->TracksItemKind())
        entry->UpdateItemKindFromHandleRecord(sight->firstHandle);
    entry->SightLevel = std::max(entry->SightLevel, sight->SightLevel());
}

void AwarenessState::TakeEventDescriptor(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    if (!entry->AcceptsDescriptor(d)) return;
    const auto* event = static_cast<const TrackedRecordA*>(d);
    const int32_t c = EventTypeClass(event->eventCode);
    if (event->eventCode == 8) {
        if (entry->StateTestD()) entry->UpdateItemKindFromEvent(event);
    } else {
        entry->ApplyPosition(d, false);
        entry->UpdateItemKindFromEvent(event);
    }
    entry->HearLevel = std::max(entry->HearLevel, c);
}

void AwarenessState::TakeKindBDescriptor(const TrackedRecord* d) {
    KnowledgeEntry* entry = Entry();
    if (!entry->AcceptsDescriptor(d)) return;
    const auto* record = static_cast<const TrackedRecordB*>(d);
    entry->ApplyPosition(d, false);
    if ((record->flags & TrackedRecordB::kHeard) != 0) entry->HearLevel = 5;
    if ((record->flags & TrackedRecordB::kSeen) != 0) {
        entry->LastRefresh = entry->Now();
        entry->SightLevel = 2;
    }
}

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
    entry->Perception.statusStamp = std::max(entry->Perception.statusStamp, status->eventStamp);
}

// ---- classes ----

int32_t SuspectState::GetReactionCategory(const void* /*settings*/) const {
    return (flags & kCheckRadiusOnce) != 0 ? -1 : 2;
}

float SuspectState::GetThreatValue() {
    if ((flags & kCheckRadiusOnce) != 0) return 0.0f;
    return CommonThreatValue();
}

float AlertState::GetThreatValue() {
    KnowledgeEntry* entry = Entry();
    const Character* owner = entry->ResolveOwner();
    if (entry->Now() - EnteredAt >= kThreatWindow) return 0.0f;
    // Without its owner the knowledge flag cannot be read: no threat.
    if (owner == nullptr || Character::IsKnowledgeSetFlag1(owner)) return 0.0f;
    return CommonThreatValue();
}

int32_t AlertState::GetModeKind() const {
    return Entry()->GetMode() == 1 ? 2 : 12;
}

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
    out[3] = std::min(std::max(t * growth, lo), hi);
    return true;
}
