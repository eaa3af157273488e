#include "character/class/engagement_claim.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "components/character_component0.h"
#include "components/character_component5.h"
#include "engine/actors/held_item.h"
#include "engine/core/run_summary.h"
#include "engine/world/entity_now.h"
#include "engine/world/special_mark.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/event_tracker.h"
#include "knowledge/events/event_post.h"
#include "world/entity_events.h"
#include "world/handle_and_transform.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint8_t kClaimDisabled = 0x08;  // bit 3 of status byte 5
constexpr int32_t kClaimStatusByte = 5;
// Windows of the claim's tests: an event recent enough to report, an entry young enough to
// claim past the key holder, one old enough to count as known, and the least gap between two
// move reports.
constexpr GameTime kRecentWindow = Units(300);
constexpr GameTime kYoungAge = Units(900);
constexpr GameTime kKnownAge = Units(150);
constexpr GameTime kMoveReportGap = Units(1500);
// A request still pending after this long (seconds) is given up; a subject that moved farther
// than this from its last reported place is reported again.
constexpr float kPendingTimeout = 10.0f;
constexpr float kMoveReportDistance = 5.0f;
// A companion (variant A) claims nothing in a group larger than this.
constexpr int32_t kCompanionGroupLimit = 4;
// The most keys counted for one member when looking for a claimant.
constexpr int32_t kMostCountedKeys = 32;
// Posted for the subject when a claim is granted, with the report flags' three low bits.
constexpr uint64_t kGrantedEvent = 0x868cc6fe00c08342;
// Held-item flag bits that keep their holder from claiming, and the one that keeps a primary
// user from counting as armed.
constexpr uint64_t kUnclaimableItemBits = (uint64_t{1} << 32) | (uint64_t{1} << 51) | (uint64_t{1} << 4);
constexpr uint64_t kUnarmedItemBit = uint64_t{1} << 55;
// Bits of `reportFlags`.
constexpr uint8_t kRecentKind2 = 0x01;
constexpr uint8_t kFromSearch = 0x02;
constexpr uint8_t kSpecialSubject = 0x08;
constexpr uint8_t kArmedSubject = 0x10;
constexpr uint8_t kGrantBits = 0x1e;  // bits 1 to 4 of `flags`

struct Counters {
    std::atomic<uint64_t> made{0};
    std::atomic<uint64_t> updates{0};
    std::atomic<uint64_t> engagedEntered{0};
    std::atomic<uint64_t> keysTaken{0};
    std::atomic<uint64_t> handedOn{0};
    std::atomic<uint64_t> pending{0};
    std::atomic<uint64_t> givenUp{0};
    std::atomic<uint64_t> keysReleased{0};
};
Counters g_counts;

void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseHeldKey(ActorCoordinator* coordinator, const Character* owner) {
    if (!ActorCoordinator::HasKeyFor(coordinator, owner, EngagementClaim::kKey)) return;
    ActorCoordinator::ReleaseKey(coordinator, owner, EngagementClaim::kKey);
    Count(g_counts.keysReleased);
}

// The members a hand-over has offered the claim to, over all the hand-overs it leads to.
struct HandOverVisit {
    EntityHandle offered[MemberSet::kBucketSize + 1];
    int32_t count = 0;
    int32_t depth = 0;
};
thread_local HandOverVisit t_visit;

bool WasOffered(const EntityHandle& handle) {
    for (int32_t i = 0; i < t_visit.count; ++i)
        if (t_visit.offered[i] == handle) return true;
    return false;
}

void NoteOffered(const EntityHandle& handle) {
    if (t_visit.count < static_cast<int32_t>(std::size(t_visit.offered)))
        t_visit.offered[t_visit.count++] = handle;
}

// One hand-over and the ones it starts share the visit; the outermost starts it afresh.
struct HandOverScope {
    HandOverScope() {
        if (t_visit.depth++ == 0) t_visit.count = 0;
    }
    ~HandOverScope() { --t_visit.depth; }
};

bool ClaimDisabled(const Character* c) {
    return (c->statusFlags[kClaimStatusByte] & kClaimDisabled) != 0;
}

void StartAfresh(EngagementClaim* claim) {
    claim->stateStamp = claim->requestStamp = claim->moveStamp = kNeverTime;
    claim->lastPosition = Vec4{};
    claim->flags =
        static_cast<uint8_t>((claim->flags & EngagementClaim::kKeptByReset) | EngagementClaim::kFirstRequest);
    claim->reportFlags = 0;
}

EntityHandle SubjectOf(const KnowledgeEntryBase* entry) {
    EntityHandle subject;
    entry->GetSubjectHandle(&subject);
    return subject;
}

void Announce(const EngagementClaim* claim, const Character* owner, const KnowledgeEntryBase* entry) {
    EventPost::Send(owner, entry, false, &claim->reportFlags);
}

GameTime AgeOf(const KnowledgeEntryBase* entry) {
    GameTime age = kNeverTime;
    entry->TimeSince(&age);
    return age;
}

bool IsOlderThan(const KnowledgeEntryBase* entry, GameTime age) {
    const GameTime held = AgeOf(entry);
    return held > kNeverThreshold && held > age;
}

// The member knows the subject: a confirmed entry about it held longer than the known age.
bool KnowsSubject(const Character* member, const EntityHandle& subject) {
    const KnowledgeEntryBase* entry = member->knowledge != nullptr
                                          ? ActorKnowledge::FindNewestByHandle(member->knowledge, subject)
                                          : nullptr;
    return entry != nullptr && entry->StateTestD() && IsOlderThan(entry, kKnownAge);
}

// The character a companion stands for, when it is live; null for other characters.
Character* BoundCharacterOf(Character* owner) {
    CharacterVariantC* variant = CharacterVariantC::CastAny(owner);
    return variant != nullptr ? Character::Cast(variant->boundCharacter.Resolve()) : nullptr;
}

// The entry, or the bound character's newest entry about its subject for a variant C owner,
// had an event of kind 3, 2 or 1 within the recent window.
bool HadRecentEvent(Character* owner, const KnowledgeEntryBase* entry) {
    auto* tested = const_cast<KnowledgeEntryBase*>(entry);
    if (const Character* bound = BoundCharacterOf(owner); bound != nullptr && bound->knowledge != nullptr) {
        tested = ActorKnowledge::FindNewestByHandle(bound->knowledge, SubjectOf(entry));
        if (tested == nullptr) return false;
    }
    for (const int32_t kind : {3, 2, 1})
        if (tested->CheckRecentStimulus(kind, kRecentWindow, false)) return true;
    return false;
}

// The subject uses a held item as its primary user, an item whose definition lets that count.
bool IsArmedSubject(const WorldEntity* subject) {
    const auto* item = static_cast<const HeldItem*>(subject->GetHeldItem());
    if (item == nullptr || HeldItem::GetUserA(item) != subject) return false;
    const HeldItemDefinition* definition = HeldItem::GetDescriptor(item);
    return definition == nullptr || (definition->flagWord & kUnarmedItemBit) == 0;
}

uint8_t ComputeReportFlags(KnowledgeEntryBase* entry, const WorldEntity* subject, int32_t before) {
    uint8_t flags = 0;
    if (entry->RecentStimulus(2, kRecentWindow)) flags |= kRecentKind2;
    if (before == EngagementClaim::kSearchState) flags |= kFromSearch;
    const GameTime age = AgeOf(entry);
    if (age > kNeverThreshold && age < kYoungAge) flags |= EngagementClaim::kYoungEntry;
    if (IsArmedSubject(subject)) flags |= kArmedSubject;
    if (Entity::IsMarkedSpecial(subject)) flags |= kSpecialSubject;
    return flags;
}

// The holder of its own held item may not claim with an item that forbids it, a shared item, or
// one it holds as the second user while its slot-5 component holds.
bool HeldItemForbidsClaim(const Character* c) {
    const auto* item = static_cast<const HeldItem*>(c->GetHeldItem());
    if (item == nullptr || HeldItem::GetHolder(item) != c) return false;
    const HeldItemDefinition* definition = HeldItem::GetDescriptor(item);
    if (definition != nullptr && (definition->flagWord & kUnclaimableItemBits) != 0) return true;
    if (HeldItem::IsShared(item)) return true;
    const auto* holding = static_cast<const CharacterComponent5*>(ComponentTable::Get(c->componentTable, 5));
    return holding != nullptr && holding->IsHolding() && HeldItem::GetUserB(item) == c;
}

// The movement component (slot 0) holds its character in place.
bool MovementHolds(const Character* c) {
    const CharacterComponent0* movement = CharacterComponentTable::GetMotionComponent(c->GetComponentTable());
    return movement != nullptr && movement->IsHolding();
}

EngagementClaim* ClaimOf(const Character* member, const KnowledgeEntryBase* entry) {
    EntityHandle subject;
    entry->GetSubjectHandle(&subject);
    return static_cast<EngagementClaim*>(Character::GetKnowledgeRecordPart(member, subject));
}

// Offers the claim to the group's members in order; true when one took it.
bool OfferToMembers(const EngagementClaim* claim, const KnowledgeEntryBase* entry, const Character* owner,
                    const ActorCoordinator* coordinator) {
    const MemberSet* members = &coordinator->members;
    for (MemberSet::Iterator h = MemberSet::Begin(members); h != MemberSet::End(members); ++h) {
        Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member == owner || ClaimDisabled(member) || WasOffered(*h)) continue;
        if (!ActorCoordinator::TestKeyFor(coordinator, member, EngagementClaim::kKey) ||
            !EngagementClaim::CanClaim(claim, member))
            continue;
        EngagementClaim* theirs = ClaimOf(member, entry);
        if (theirs == nullptr) continue;
        NoteOffered(*h);
        theirs->flags &= static_cast<uint8_t>(~EngagementClaim::kFirstRequest);
        Announce(theirs, member, entry);
        EngagementClaim::HandOver(theirs, entry);
        Count(g_counts.handedOn);
        return true;
    }
    return false;
}

}  // namespace

void EngagementClaim::Init(EngagementClaim* claim, const EntityHandle& handle) {
    claim->owner = handle;
    claim->previousState = claim->state = 0;
    StartAfresh(claim);
    Count(g_counts.made);
}

void EngagementClaim::Reset(EngagementClaim* claim) {
    StartAfresh(claim);
}

void EngagementClaim::Finish(EngagementClaim* claim, const KnowledgeEntryBase* entry) {
    Character* owner = Character::Cast(claim->owner.ResolveAndTouch());
    if ((claim->flags & (kPending | kReleased)) == kPending && entry != nullptr &&
        entry->GetSubjectEntity() != nullptr) {
        Announce(claim, owner, entry);
        claim->flags |= kReleased;
    }
    // An entry removed while engaged leaves its engaged state for good: the key goes back as it
    // would on any other way out, or the owner would hold it with nothing left to engage.
    if (claim->state == kEngagedState && owner != nullptr)
        if (ActorCoordinator* coordinator = Character::GetCoordinator(owner))
            ReleaseHeldKey(coordinator, owner);
    Reset(claim);
}

void EngagementClaim::Restart(EngagementClaim* claim, const KnowledgeEntryBase* entry) {
    claim->flags &= static_cast<uint8_t>(~kFirstRequest);
    Announce(claim, Character::Cast(claim->owner.ResolveAndTouch()), entry);
    HandOver(claim, entry);
}

bool EngagementClaim::IsEngaged(const EngagementClaim* claim) {
    const Character* owner = Character::Cast(claim->owner.ResolveAndTouch());
    if (owner == nullptr || CharacterVariantE::CastAny(const_cast<Character*>(owner)) != nullptr)
        return false;
    const int32_t s = claim->state;
    if (!(s == kEngagedState || s == kSearchState || s > kLostState)) return false;
    if (Character::GetRegistryEntry(owner) == nullptr) return false;
    const bool seeking = (claim->flags & (kFirstRequest | kSeeking)) == (kFirstRequest | kSeeking);
    const bool granted = (claim->flags & (kGranted | kPending)) == kGranted;
    return seeking || granted;
}

bool EngagementClaim::CanClaim(const EngagementClaim* claim, const Character* c) {
    if (c == nullptr || Character::GetRegistryEntry(c) == nullptr) return false;
    const ActorCoordinator* coordinator = Character::GetCoordinator(c);
    if (coordinator == nullptr || !ActorCoordinator::KeyAvailableFor(coordinator, c, kKey)) return false;
    if (c->IsBusyState() || Character::IsOwnedHeldItemEngaged(c)) return false;
    if (HeldItemForbidsClaim(c)) return false;
    if ((claim->reportFlags & kYoungEntry) != 0) return true;
    if (MovementHolds(c)) return false;
    if (Character::IsKnowledgeSetFlag1(c)) return true;
    const EntityHandle holder = ActorCoordinator::GetKeyHolder(coordinator, kKey);
    return !holder.IsValid() || holder == c->GetHandle();
}

int32_t EngagementClaim::HandOver(EngagementClaim* claim, const KnowledgeEntryBase* entry) {
    const HandOverScope scope;
    Character* owner = Character::Cast(claim->owner.ResolveAndTouch());
    ActorCoordinator* coordinator = owner != nullptr ? Character::GetCoordinator(owner) : nullptr;
    if (coordinator == nullptr || Character::GetRegistryEntry(owner) == nullptr) return 0;
    // A subject whose event memory allows no encounter yet is not engaged.
    const Character* subject = Character::Cast(entry->GetSubjectEntity());
    if (subject != nullptr && subject->eventTracker != nullptr &&
        subject->eventTracker->encounterAllowed == 0)
        return 0;
    NoteOffered(claim->owner);
    if (ActorCoordinator::TryTakeKey(coordinator, owner, kKey)) {
        Count(g_counts.keysTaken);
    } else {
        if (OfferToMembers(claim, entry, owner, coordinator)) return 0;
        claim->flags &= static_cast<uint8_t>(~kFirstRequest);
        Announce(claim, owner, entry);
    }
    const int32_t result =
        EventPost::RequestEngagement(Character::GetRegistryEntry(owner), entry,
                                     (claim->flags & kFirstRequest) != 0, owner, claim->reportFlags, 0, 0);
    if ((claim->flags & kFirstRequest) != 0) {
        claim->flags |= kGranted;
        const EntityHandle about = SubjectOf(entry);
        PostEntityEvent(kGrantedEvent, about, TypedValue::MakeInt(claim->reportFlags & 0x07));
    } else {
        claim->flags = static_cast<uint8_t>((claim->flags & ~kReleased) | kPending);
        claim->requestStamp = NowOf(owner);
        Count(g_counts.pending);
    }
    claim->flags &= static_cast<uint8_t>(~kFirstRequest);
    return result;
}

namespace {

// Step 6 of the update: a pending request given up, or the owner's standing re-announced when
// nobody else of its side is about.
void FollowRequest(EngagementClaim* claim, const KnowledgeEntryBase* entry, Character* owner,
                   ActorCoordinator* coordinator) {
    const GameTime now = NowOf(owner);
    if ((claim->flags & (EngagementClaim::kPending | EngagementClaim::kReleased)) ==
        EngagementClaim::kPending) {
        const bool timedOut = claim->requestStamp > kNeverThreshold &&
                              now - claim->requestStamp > SecondsToClockTicks(kPendingTimeout);
        const auto* item = static_cast<const HeldItem*>(owner->GetHeldItem());
        const bool companionArmed = CharacterVariantA::CastAny(owner) != nullptr && item != nullptr &&
                                    HeldItem::GetUserA(item) == owner;
        const bool flaggedE =
            CharacterVariantE::CastAny(owner) != nullptr && Character::IsKnowledgeSetFlag1(owner);
        if (timedOut || companionArmed || flaggedE) {
            ReleaseHeldKey(coordinator, owner);
            claim->flags |= EngagementClaim::kReleased;
            Count(g_counts.givenUp);
            Announce(claim, owner, entry);
            return;
        }
    }
    const bool granted =
        (claim->flags & (EngagementClaim::kGranted | EngagementClaim::kPending)) == EngagementClaim::kGranted;
    if ((claim->flags & EngagementClaim::kSeeking) == 0 && !granted) return;

    struct Walk {
        Character* owner;
        EngagementClaim* claim;
        EntityHandle subject;
        uint8_t subjectTeam;
        bool rivals = false;
    } walk{owner, claim, SubjectOf(entry), 0};
    entry->GetSubjectTeam(&walk.subjectTeam);
    auto visit = [](WorldEntity* entity, void* context) {
        auto* w = static_cast<Walk*>(context);
        Character* rival = Character::Cast(entity);
        if (rival == nullptr || rival == w->owner || rival->IsActionBlocked() ||
            !TeamRelations::Test(rival->team, w->subjectTeam))
            return true;
        w->rivals = true;
        if (w->owner->IsBusyState() && KnowsSubject(rival, w->subject) &&
            Character::IsKnowledgeSetFlag1(rival) && CharacterVariantA::CastAny(rival) == nullptr)
            w->claim->flags &= static_cast<uint8_t>(~kGrantBits);
        return true;
    };
    if (WorldEntityManager* manager = GetWorldEntityManager()) {
        const ScopedSharedLock hold(&manager->worldLock);
        ForEachEntity(visit, &walk);
    } else {
        ForEachEntity(visit, &walk);
    }
    if (walk.rivals || Character::IsOwnedHeldItemEngaged(owner) || owner->IsActionBlocked() ||
        owner->IsBusyState() || !entry->StateTestD() || !IsOlderThan(entry, kKnownAge))
        return;
    Announce(claim, owner, entry);
}

// Step 7: while the claim looks for a claimant, a member better placed than the owner ends the
// search; otherwise the owner (or the character it stands for) claims when it may.
void SeekClaimant(EngagementClaim* claim, const KnowledgeEntryBase* entry, Character* owner,
                  const ActorCoordinator* coordinator) {
    if ((claim->flags & EngagementClaim::kSeeking) == 0) return;
    const EntityHandle subject = SubjectOf(entry);
    const Character* best = nullptr;
    int32_t fewest = 0;
    const MemberSet* members = &coordinator->members;
    for (MemberSet::Iterator h = MemberSet::Begin(members); h != MemberSet::End(members); ++h) {
        const Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member == owner || member->IsActionBlocked() || ClaimDisabled(member) ||
            !KnowsSubject(member, subject) || !Character::IsKnowledgeSetFlag1(member) ||
            CharacterVariantA::CastAny(const_cast<Character*>(member)) != nullptr)
            continue;
        const int32_t keys = std::min(
            ActorCoordinator::CountKeyFor(coordinator, member, EngagementClaim::kKey), kMostCountedKeys);
        if (best == nullptr || keys <= fewest) {
            best = member;
            fewest = keys;
        }
    }
    if (best != nullptr) claim->flags &= static_cast<uint8_t>(~EngagementClaim::kSeeking);
    if ((claim->flags & EngagementClaim::kSeeking) == 0) return;
    const Character* claimant =
        CharacterVariantC::CastAny(owner) != nullptr ? BoundCharacterOf(owner) : owner;
    if (!EngagementClaim::CanClaim(claim, claimant)) return;
    EngagementClaim::HandOver(claim, entry);
    claim->flags &= static_cast<uint8_t>(~EngagementClaim::kSeeking);
}

// Step 9: the engaged subject's moves, and the search entered from the engaged state.
void ReportPosition(EngagementClaim* claim, const KnowledgeEntryBase* entry, Character* owner,
                    int32_t before) {
    EventPost* post = Character::GetRegistryEntry(owner);
    const GameTime now = NowOf(owner);
    if (claim->state == EngagementClaim::kEngagedState) {
        GameTime seen = kNeverTime;
        entry->GetLastSeenStamp(&seen, -1);
        if (seen <= kNeverThreshold || entry->GetClock()->now - seen > kRecentWindow) return;
        HandleAndTransform place;
        HandleAndTransform::Init(&place);
        entry->GetPosition(&place);
        const Vec4 position = place.transform.position;
        if (claim->moveStamp > kNeverThreshold && before == EngagementClaim::kEngagedState &&
            now - claim->moveStamp > kMoveReportGap &&
            Length3(position - claim->lastPosition) > kMoveReportDistance)
            EventPost::NotifyMoved(post, claim->lastPosition, position, owner, nullptr);
        claim->moveStamp = now;
        claim->lastPosition = position;
        return;
    }
    if (claim->state == EngagementClaim::kSearchState &&
        (claim->flags & EngagementClaim::kFromEngaged) != 0 && Character::IsKnowledgeSetFlag1(owner)) {
        EventPost::NotifyStateThree(post, SubjectOf(entry));
        claim->flags &= static_cast<uint8_t>(~EngagementClaim::kFromEngaged);
    }
}

}  // namespace

void EngagementClaim::Update(EngagementClaim* claim, const KnowledgeEntryBase* entry) {
    if (entry == nullptr) return;
    Character* owner = Character::Cast(claim->owner.ResolveAndTouch());
    if (owner == nullptr || owner->IsActionBlocked() || ClaimDisabled(owner)) return;
    ActorCoordinator* coordinator = Character::GetCoordinator(owner);
    if (coordinator == nullptr || Character::GetRegistryEntry(owner) == nullptr) return;
    const bool companion = CharacterVariantA::CastAny(owner) != nullptr;
    if (companion && ActorCoordinator::MemberCount(coordinator) > kCompanionGroupLimit) return;
    // Only a character of a team the owner's team takes on is engaged.
    const Character* subject = Character::Cast(entry->GetSubjectEntity());
    if (subject == nullptr || !TeamRelations::Test(owner->team, subject->team)) return;
    if (companion && !ActorCoordinator::MayHoldKey(coordinator, owner, kKey)) {
        claim->previousState = claim->state = 0;
        StartAfresh(claim);
        return;
    }

    Count(g_counts.updates);
    const int32_t before = claim->state;
    const int32_t now = entry->GetStateValue();
    if (now != before) {
        claim->previousState = before;
        claim->state = now;
        claim->stateStamp = NowOf(owner);
        if (now == kEngagedState && HadRecentEvent(owner, entry)) {
            claim->reportFlags = ComputeReportFlags(const_cast<KnowledgeEntryBase*>(entry), subject, before);
            claim->flags =
                static_cast<uint8_t>((claim->flags & ~kFirstRequest) | kSeeking |
                                     ((claim->reportFlags & kYoungEntry) == 0 ? kFirstRequest : 0));
            Count(g_counts.engagedEntered);
            return;
        }
        if (now == kLostState) {
            claim->flags |= kFirstRequest;
            EventPost::NotifyStateFour(Character::GetRegistryEntry(owner), SubjectOf(entry));
        }
        if (before == kEngagedState) {
            ReleaseHeldKey(coordinator, owner);
            StartAfresh(claim);
        } else if (before == kSearchState) {
            claim->flags &= static_cast<uint8_t>(~kFromEngaged);
        }
        // Marked after the fresh start that leaving the engaged state makes, which would
        // otherwise wipe the mark in the same step.
        if (now == kSearchState && before == kEngagedState) claim->flags |= kFromEngaged;
    }
    if (owner->IsBusyState()) ReleaseHeldKey(coordinator, owner);
    FollowRequest(claim, entry, owner, coordinator);
    SeekClaimant(claim, entry, owner, coordinator);
    const bool granted = (claim->flags & (kGranted | kPending)) == kGranted;
    if (claim->state == kEngagedState && granted && NowOf(owner) - claim->stateStamp > kRecentWindow) {
        const Character* bound = BoundCharacterOf(owner);
        if (Character::IsKnowledgeSetFlag1(owner) ||
            (bound != nullptr && Character::IsKnowledgeSetFlag1(bound)))
            HandOver(claim, entry);
    }
    ReportPosition(claim, entry, owner, before);
    if (claim->state != kSearchState) claim->flags &= static_cast<uint8_t>(~kFromEngaged);
}

bool Character::IsCooldownAReady(const Character* character) {
    return (character->statusFlags[kClaimStatusByte] & 0x04) == 0 && NowOf(character) >= character->cooldownA;
}

bool Character::IsCooldownBReady(const Character* character) {
    return (character->statusFlags[kClaimStatusByte] & 0x02) == 0 && NowOf(character) >= character->cooldownB;
}

void Character::StartCooldownA(Character* character, GameTime duration) {
    character->cooldownA = NowOf(character) + duration;
}

void Character::StartCooldownB(Character* character, GameTime duration) {
    character->cooldownB = NowOf(character) + duration;
}

EngagementClaimCounts ReadEngagementClaimCounts() {
    auto read = [](const std::atomic<uint64_t>& c) { return c.load(std::memory_order_relaxed); };
    EngagementClaimCounts out;
    out.made = read(g_counts.made);
    out.updates = read(g_counts.updates);
    out.engagedEntered = read(g_counts.engagedEntered);
    out.keysTaken = read(g_counts.keysTaken);
    out.handedOn = read(g_counts.handedOn);
    out.pending = read(g_counts.pending);
    out.givenUp = read(g_counts.givenUp);
    out.keysReleased = read(g_counts.keysReleased);
    return out;
}

void ResetEngagementClaimCounts() {
    for (std::atomic<uint64_t>* c :
         {&g_counts.made, &g_counts.updates, &g_counts.engagedEntered, &g_counts.keysTaken,
          &g_counts.handedOn, &g_counts.pending, &g_counts.givenUp, &g_counts.keysReleased})
        c->store(0, std::memory_order_relaxed);
}

std::string DescribeEngagementClaims() {
    const EngagementClaimCounts c = ReadEngagementClaimCounts();
    char line[224];
    std::snprintf(line, sizeof(line),
                  "%llu made, %llu updates; %llu entered the engaged state; %llu keys taken, %llu handed "
                  "on, %llu left pending, %llu given up, %llu keys released",
                  static_cast<unsigned long long>(c.made), static_cast<unsigned long long>(c.updates),
                  static_cast<unsigned long long>(c.engagedEntered),
                  static_cast<unsigned long long>(c.keysTaken), static_cast<unsigned long long>(c.handedOn),
                  static_cast<unsigned long long>(c.pending), static_cast<unsigned long long>(c.givenUp),
                  static_cast<unsigned long long>(c.keysReleased));
    return line;
}

namespace {

const RunSummary::Registration kClaimSummary{"claims", &DescribeEngagementClaims};

}  // namespace

// The claim follows its entry's state: engaged while that state is the engaged one, whether or
// not the group granted the key (a young entry's request waits).
bool Character::IsEngaged() const {
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(this);
    const auto* claim =
        record != nullptr ? static_cast<const EngagementClaim*>(record->GetStatusRecord()) : nullptr;
    return claim != nullptr && claim->state == EngagementClaim::kEngagedState;
}
