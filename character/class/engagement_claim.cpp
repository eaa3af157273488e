#include "character/class/engagement_claim.h"

#include <iterator>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

constexpr uint8_t kClaimDisabled = 0x08;  // bit 3 of status byte 5
constexpr int32_t kClaimStatusByte = 5;

// The members a hand-over has offered the claim to, over all the hand-overs it leads to.
struct HandOverVisit {
    EntityHandle offered[MemberHandleSet::kBucketSize + 1];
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

EngagementClaim* ClaimOf(const Character* member, const KnowledgeEntryBase* entry) {
    EntityHandle subject;
    entry->GetSubjectHandle(&subject);
    return static_cast<EngagementClaim*>(Character::GetKnowledgeRecordPart(member, subject));
}

// Offers the claim to the group's members in order; true when one took it.
bool OfferToMembers(const EngagementClaim* claim, const KnowledgeEntryBase* entry, const Character* owner,
                    const ActorCoordinator* coordinator) {
    const MemberHandleSet* members = &coordinator->members;
    for (const EntityHandle* h = MemberHandleSet::Begin(members); h != MemberHandleSet::End(members); ++h) {
        Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member == owner || ClaimDisabled(member) || WasOffered(*h)) continue;
        if (!ActorCoordinator::TestKeyFor(coordinator, member, EngagementClaim::kKey) ||
            !EngagementClaim::CanClaim(claim, member))
            continue;
        EngagementClaim* theirs = ClaimOf(member, entry);
        if (theirs == nullptr) continue;
        NoteOffered(*h);
        theirs->flags &= static_cast<uint8_t>(~EngagementClaim::kFirstRequest);
        EngagementClaim::HandOver(theirs, entry);
        return true;
    }
    return false;
}

}  // namespace

void EngagementClaim::Init(EngagementClaim* claim, const EntityHandle& handle) {
    claim->owner = handle;
    claim->previousState = claim->state = 0;
    StartAfresh(claim);
}

void EngagementClaim::Reset(EngagementClaim* claim) {
    StartAfresh(claim);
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
    if ((claim->reportFlags & kYoungEntry) != 0) return true;
    if (Character::IsKnowledgeSetFlag1(c)) return true;
    const EntityHandle holder = ActorCoordinator::GetKeyHolder(coordinator, kKey);
    return !holder.IsValid() || holder == c->GetHandle();
}

int32_t EngagementClaim::HandOver(EngagementClaim* claim, const KnowledgeEntryBase* entry) {
    const HandOverScope scope;
    Character* owner = Character::Cast(claim->owner.ResolveAndTouch());
    ActorCoordinator* coordinator = owner != nullptr ? Character::GetCoordinator(owner) : nullptr;
    if (coordinator == nullptr || Character::GetRegistryEntry(owner) == nullptr) return 0;
    NoteOffered(claim->owner);
    if (!ActorCoordinator::TryTakeKey(coordinator, owner, kKey)) {
        if (OfferToMembers(claim, entry, owner, coordinator)) return 0;
        claim->flags &= static_cast<uint8_t>(~kFirstRequest);
    }
    if ((claim->flags & kFirstRequest) != 0) {
        claim->flags |= kGranted;
    } else {
        claim->flags = static_cast<uint8_t>((claim->flags & ~kReleased) | kPending);
        claim->requestStamp = NowOf(owner);
    }
    claim->flags &= static_cast<uint8_t>(~kFirstRequest);
    return 0;
}

void EngagementClaim::Update(EngagementClaim* claim, const KnowledgeEntryBase* entry) {
    if (entry == nullptr) return;
    Character* owner = Character::Cast(claim->owner.ResolveAndTouch());
    if (owner == nullptr || owner->IsActionBlocked() || ClaimDisabled(owner)) return;
    ActorCoordinator* coordinator = Character::GetCoordinator(owner);
    if (coordinator == nullptr || Character::GetRegistryEntry(owner) == nullptr) return;
    // Only a character of a team the owner's team takes on is engaged.
    const Character* subject = Character::Cast(entry->GetSubjectEntity());
    if (subject == nullptr || !TeamRelations::Test(owner->team, subject->team)) return;

    const int32_t before = claim->state;
    const int32_t now = entry->GetStateValue();
    if (now != before) {
        claim->previousState = before;
        claim->state = now;
        claim->stateStamp = NowOf(owner);
        if (now == kLostState) claim->flags |= kFirstRequest;
        if (before == kEngagedState) {
            if (ActorCoordinator::HasKeyFor(coordinator, owner, kKey))
                ActorCoordinator::ReleaseKey(coordinator, owner, kKey);
            StartAfresh(claim);
        } else if (before == kSearchState) {
            claim->flags &= static_cast<uint8_t>(~kFromEngaged);
        }
        // Marked after the fresh start that leaving the engaged state makes, which would
        // otherwise wipe the mark in the same step.
        if (now == kSearchState && before == kEngagedState) claim->flags |= kFromEngaged;
    }
    if (owner->IsBusyState() && ActorCoordinator::HasKeyFor(coordinator, owner, kKey))
        ActorCoordinator::ReleaseKey(coordinator, owner, kKey);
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
