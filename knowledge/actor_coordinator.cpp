/*
 * Answers questions about a group of characters from what its members know, hands groups out
 * through a registry, and keeps score records per role kind. A typical query walks the member
 * handles, resolves each one to a character, skips those that no longer resolve or cast, and reads
 * the member's knowledge under that knowledge's shared lock. The registry starts its groups in
 * static storage and gives one out when no group of the character's team has room. The team has to
 * be set before Init runs, because Init works out the alliance with the local player from it. Init
 * and Reset both end in ResetState, which puts stamps, notice times and scores back to their start
 * values.
 */
#include "knowledge/actor_coordinator.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/actors/lifecycle_records.h"
#include "engine/core/app_state_base.h"
#include "engine/world/app_questions.h"
#include "engine/world/world.h"
#include "knowledge/coordinator_membership.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "options/local_player_team.h"
#include "options/player_record80.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// The shared hold covers the whole walk, because the end iterator and the Next links stay
// meaningful only while no writer changes the list. The const_cast is there because taking the
// lock changes the lock, not the knowledge. An entry that is on the active list but fails IsValid
// does not count.
bool HoldsActiveEntryOfKind(const ActorKnowledge* knowledge, int32_t kind) {
    RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
    const ActorKnowledge::Iterator end = knowledge->EndActive();
    for (ActorKnowledge::Iterator it = knowledge->BeginActive(); it != end; it = it->Next) {
        if (it->IsValid() && it->Kind == kind) return true;
    }
    return false;
}

// An entry counts when it is valid, is in state A or state B, and has a subject of the given team.
// The states are tested before the subject's team is fetched, so entries in neither state cost no
// lookup.
bool HoldsAlertEntryAbout(const ActorKnowledge* knowledge, uint8_t subjectTeam) {
    RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
    const ActorKnowledge::Iterator end = knowledge->EndActive();
    for (ActorKnowledge::Iterator it = knowledge->BeginActive(); it != end; it = it->Next) {
        if (!it->IsValid() || !(it->HasStateB() || it->HasStateA())) continue;
        uint8_t team = 0;
        if (*it->GetSubjectTeam(&team) == subjectTeam) return true;
    }
    return false;
}

}  // namespace

// The member's own team is compared before its knowledge is locked, so members of other teams
// never cause a lock to be taken. The helper drops its hold before the walk moves on, so at most
// one member's lock is held here at a time.
bool ActorCoordinator::TeamMemberHasEntry(const ActorCoordinator* coordinator, uint8_t team,
                                          uint8_t subjectTeam) {
    if (coordinator == nullptr) return false;
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const Character* member = Character::Cast(handle->ResolveAndTouch());
        if (member == nullptr || member->team != team || member->knowledge == nullptr) continue;
        if (HoldsAlertEntryAbout(member->knowledge, subjectTeam)) return true;
    }
    return false;
}

// True when the character holds the lowest role number among the members. It must itself be in the
// member set: the walk sets the result only by comparing members with it, so an outsider with a
// good number still gets false. A role number of -1 means no rank; such a character is refused at
// once and such members are passed over.
bool ActorCoordinator::AcceptsMember(const ActorCoordinator* coordinator, const WorldEntity* character) {
    if (coordinator == nullptr || Character::Cast(const_cast<WorldEntity*>(character)) == nullptr)
        return false;
    const int32_t own = GetRoleNumber(coordinator, character, kAcceptKey);
    if (own == -1) return false;
    // The best rank so far, and whether the character is the one holding it (later members
    // win a tie, so the walk keeps the last of the lowest).
    int32_t best = -1;
    bool accepted = false;
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const WorldEntity* member = handle->ResolveAndTouch();
        if (Character::Cast(const_cast<WorldEntity*>(member)) == nullptr) continue;
        const int32_t rank = GetRoleNumber(coordinator, member, kAcceptKey);
        // The test for -1 lets the first ranked member through, and the strict comparison lets an
        // equal rank replace the holder. With ranks 2, 1, 1 in walk order, best goes 2, 1, 1 and
        // the third member ends up accepted, not the second.
        if (rank == -1 || (best != -1 && rank > best)) continue;
        best = rank;
        // Assigned on every improvement rather than only set to true, so a later member with an
        // equal or lower rank takes the acceptance away again.
        accepted = member == character;
    }
    return accepted;
}

namespace {

// Calls visit(record) with each member's primary knowledge record until it answers false.
// Members update on other jobs: their records are read under their knowledge's lock.
template <typename Visit>
void VisitMemberPrimaryRecords(const ActorCoordinator* coordinator, Visit&& visit) {
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const Character* member = Character::Cast(handle->ResolveAndTouch());
        if (member == nullptr || member->knowledge == nullptr) continue;
        // The visitor runs inside this hold, which ends with the loop pass. It must not keep the
        // record pointer afterwards, and it must not try to take the same lock for writing.
        RwSharedHold hold(const_cast<RwLock*>(&member->knowledge->Lock));
        const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(member);
        if (record != nullptr && !visit(record)) return;
    }
}

}  // namespace

// The visitor returns the opposite of its finding, so the walk ends at the first match and `found`
// keeps the true it was last given. With no primary record to visit it stays false.
bool ActorCoordinator::AnyMemberPrimaryAbout(const ActorCoordinator* coordinator,
                                             const EntityHandle& subject) {
    bool found = false;
    VisitMemberPrimaryRecords(coordinator, [&](const KnowledgeEntryBase* record) {
        EntityHandle about;
        found = *record->GetSubjectHandle(&about) == subject;
        return !found;
    });
    return found;
}

// Judges each member by its newest entry about the entity alone: if that one fails TestReach, an
// older entry that would pass is not looked at. A null entity gives false, but the coordinator
// must not be null.
bool ActorCoordinator::AnyMemberKnowsAbout(const ActorCoordinator* coordinator, const WorldEntity* entity) {
    if (entity == nullptr) return false;
    const EntityHandle subject = entity->GetHandle();
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const Character* member = Character::Cast(handle->ResolveAndTouch());
        if (member == nullptr || member->knowledge == nullptr) continue;
        RwSharedHold hold(const_cast<RwLock*>(&member->knowledge->Lock));
        const KnowledgeEntryBase* newest = ActorKnowledge::FindNewestByHandle(member->knowledge, subject);
        if (newest != nullptr && newest->TestReach()) return true;
    }
    return false;
}

// False only when the subject has a player record and a focus can be read from it. A subject
// without a player record gives true, and so does one whose focus read fails.
bool ActorCoordinator::TestSubject(const ActorCoordinator* /*coordinator*/, const EntityHandle& subject) {
    PlayerRecord80* record = PlayerRecord80::ForEntity(subject.Resolve());
    FocusTransform focus;
    return record == nullptr || !PlayerRecord80::Read(record, &focus);
}

// Uses the first posted record about the subject, read against the post's own clock when it has
// one and the entity clock otherwise. A subject nobody reported is not flagged separately: the
// result is then now minus kNeverTime.
GameTime* ActorCoordinator::ElapsedSinceMemberStamp(const ActorCoordinator* coordinator, GameTime* out,
                                                    const EntityHandle& subject) {
    const EntityClock* clock =
        coordinator->post.clock != nullptr ? coordinator->post.clock : GetEntityClock();
    GameTime reported = kNeverTime;
    for (uint32_t i = 0; i < coordinator->post.count; ++i) {
        if (coordinator->post.records[i].subject == subject) {
            reported = coordinator->post.records[i].reportTime;
            break;
        }
    }
    *out = clock->now - reported;
    return out;
}

// The smallest elapsed time over the members. A subject that is not set asks about each member's
// primary record, whatever it concerns; a set one searches the member's entries for the newest
// about that subject. When no member has a matching record the result stays kFarFuture, which
// callers can take as "not known".
GameTime* ActorCoordinator::MinElapsedSinceKnown(const ActorCoordinator* coordinator, GameTime* out,
                                                 const EntityHandle& subject) {
    *out = kFarFuture;
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const Character* member = Character::Cast(handle->ResolveAndTouch());
        if (member == nullptr) continue;
        // Starts afresh for each member, so one without a record contributes kFarFuture and cannot
        // lower the minimum or inherit the previous member's time.
        GameTime elapsed = kFarFuture;
        if (!subject.IsSet()) {
            const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(member);
            if (record != nullptr) record->TimeSince(&elapsed);
        } else if (const ActorKnowledge* knowledge = member->knowledge) {
            RwSharedHold hold(const_cast<RwLock*>(&knowledge->Lock));
            const KnowledgeEntryBase* record = ActorKnowledge::FindNewestByHandle(knowledge, subject);
            if (record != nullptr) record->TimeSince(&elapsed);
        }
        *out = std::min(*out, elapsed);
    }
    return out;
}

// Looks at primary records alone, so a member that knows the target through some other entry adds
// nothing here, unlike in MinElapsedSinceKnown. The visitor returns true even after a match,
// because a later member may have a smaller age.
GameTime* ActorCoordinator::MinRecordValueFor(const ActorCoordinator* coordinator, GameTime* out,
                                              const EntityHandle& target) {
    *out = kFarFuture;
    VisitMemberPrimaryRecords(coordinator, [&](const KnowledgeEntryBase* record) {
        EntityHandle subject;
        record->GetSubjectHandle(&subject);
        if (!(subject == target)) return true;
        GameTime age = kFarFuture;
        record->TimeSince(&age);
        *out = std::min(*out, age);
        return true;
    });
    return out;
}

EntityHandle ActorCoordinator::FindKeyedEntity(const ActorCoordinator* coordinator, uint64_t key) {
    // Key 0 marks a free place in the array, so a search for it would match an unused entry.
    if (key == 0) return EntityHandle{};
    for (const KeyedEntity& entry : coordinator->keyed) {
        if (entry.key == key) return entry.entity;
    }
    return EntityHandle{};
}

// Replaces the entity under a key already present, else takes the first free place. False means
// key 0 or a full array, and nothing was changed. Storing an empty handle does not free the place,
// since the key stays in it.
bool ActorCoordinator::SetKeyedEntity(ActorCoordinator* coordinator, uint64_t key,
                                      const EntityHandle& entity) {
    if (key == 0) return false;
    KeyedEntity* free = nullptr;
    for (KeyedEntity& entry : coordinator->keyed) {
        if (entry.key == key) {
            entry.entity = entity;
            return true;
        }
        // Only remembered here, because the key may still turn up further on. With keys {0, K},
        // setting K must update the second place; writing to the first at once would file K twice.
        if (entry.key == 0 && free == nullptr) free = &entry;
    }
    if (free == nullptr) return false;
    *free = {key, entity};
    return true;
}

bool ActorCoordinator::IsEligible(const ActorCoordinator* coordinator, const WorldEntity* candidate,
                                  uint64_t role) {
    return candidate != nullptr && IsRoleWanted(coordinator, candidate, role);
}

bool ActorCoordinator::AnyMemberHasEntry(const ActorCoordinator* coordinator, uint8_t team, int32_t kind) {
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const Character* member = Character::Cast(handle->ResolveAndTouch());
        if (member == nullptr || member->team != team || member->knowledge == nullptr) continue;
        if (HoldsActiveEntryOfKind(member->knowledge, kind)) return true;
    }
    return false;
}

// A target that is recorded but whose entity no longer resolves counts as no mark.
bool ActorCoordinator::HasMarkFor(const ActorCoordinator* coordinator, const WorldEntity* member,
                                  uint64_t key) {
    EntityHandle target;
    return GetMemberRoleTarget(coordinator, member, key, &target, 0)->Resolve() != nullptr;
}

bool ActorCoordinator::AnyMemberRunsModule(const ActorCoordinator* coordinator) {
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const Character* member = Character::Cast(handle->ResolveAndTouch());
        uint64_t module = 0;
        if (member != nullptr && *Character::GetActiveModuleId(member, &module) == kWatchedModuleId)
            return true;
    }
    return false;
}

// First makes sure that some entity in the pool still resolves to this address, then looks it up
// among the members. The pool walk compares pointers without reading through `character`. The
// world lock is held for the walk alone and is released before the member set is searched.
bool ActorCoordinator::ScanWorldFor(const ActorCoordinator* coordinator, const WorldEntity* character) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (coordinator == nullptr || character == nullptr || manager == nullptr) return false;
    bool found = false;
    {
        const ScopedSharedLock hold(&manager->worldLock);
        EntityPoolIterator it;
        EntityPoolIterator::InitUnfiltered(&it, &manager->entityPool);
        EntityPoolIterator end;
        EntityPool::EndUnfiltered(&manager->entityPool, &end);
        for (; it.index != end.index && !found; EntityPoolIterator::NextSetBit(&it))
            found = EntityPoolIterator::Deref(&it)->Resolve() == character;
    }
    if (!found) return false;
    return MemberSet::IndexOf(&coordinator->members, character) != MemberSet::kNoIndex;
}

void ActorCoordinator::StampNow(ActorCoordinator* coordinator) {
    coordinator->stamp = GetEntityClock()->now;
}

int32_t CoordinatorRegistry::Add(CoordinatorRegistry* registry, ActorCoordinator* coordinator) {
    // Must come before the slot is computed: with all 64 bits set countr_one gives 64, and
    // shifting a 64-bit value by 64 is undefined.
    if (registry->occupancy == ~uint64_t{0}) return -1;
    // The number of trailing ones is the index of the lowest clear bit: occupancy 0b0111 gives
    // slot 3, and 0b0101 gives slot 1.
    const int32_t slot = std::countr_one(registry->occupancy);
    registry->occupancy |= uint64_t{1} << slot;
    registry->slots[slot] = coordinator;
    return slot;
}

// Starts at most kStartCount coordinators and does nothing once some have been started. They are
// only kept ready in `started` here; a slot and its occupancy bit are taken when FindOrAllocate
// gives one out.
void CoordinatorRegistry::Start(CoordinatorRegistry* registry, int32_t count) {
    // Static storage: the coordinators outlive every character, and nothing frees them.
    static ActorCoordinator owned[kStartCount];
    if (registry->startedCount != 0) return;
    registry->startedCount = std::min(count, kStartCount);
    for (int32_t i = 0; i < registry->startedCount; ++i) {
        registry->started[i] = &owned[i];
        owned[i].OnStartUp();
    }
}

namespace {

// A group takes characters of its own team while it has room for them.
bool Accepts(const ActorCoordinator* coordinator, const Character* character) {
    return coordinator->team == character->team &&
           ActorCoordinator::MemberCount(coordinator) < MemberSet::kBucketSize;
}

}  // namespace

// Prefers a group already in use, lowest slot first, and opens a new one only when none accepts
// the character. It returns a slot index, or -1 when neither works. The character is not added to
// the group here; that is left to the caller.
int32_t CoordinatorRegistry::FindOrAllocate(CoordinatorRegistry* registry, const Character* character) {
    // Visits just the occupied slots, as `bits & (bits - 1)` drops the lowest set bit: 0b1010
    // gives index 1, then 0b1000 gives index 3, then the loop ends.
    for (uint64_t bits = registry->occupancy; bits != 0; bits &= bits - 1) {
        const int32_t index = std::countr_zero(bits);
        const ActorCoordinator* coordinator = registry->slots[index];
        if (coordinator != nullptr && Accepts(coordinator, character)) return index;
    }
    for (int32_t index = 0; index < registry->startedCount; ++index) {
        const uint64_t bit = uint64_t{1} << index;
        // A started coordinator can go only into the slot with its own index, so one that Add
        // filed at that index keeps the started one from being given out.
        if ((registry->occupancy & bit) != 0) continue;
        registry->occupancy |= bit;
        registry->slots[index] = registry->started[index];
        registry->slots[index]->team = character->team;
        // Given out is when a coordinator starts: its team decides its alliance.
        ActorCoordinator::Init(registry->slots[index], 0, 0, 0);
        return index;
    }
    return -1;
}

// Empties the slots and rebuilds the started coordinators in place. `startedCount` and the
// `started` pointers survive, so the same objects can be given out again and Start remains a
// no-op. Coordinators that were filed through Add are merely forgotten, not destroyed.
void CoordinatorRegistry::Clear(CoordinatorRegistry* registry) {
    registry->occupancy = 0;
    for (ActorCoordinator*& slot : registry->slots) slot = nullptr;
    for (int32_t i = 0; i < registry->startedCount; ++i) {
        ActorCoordinator* coordinator = registry->started[i];
        // The storage is static, so the object is destroyed and constructed again at the same
        // address instead of being freed. Pointers to the coordinator keep their address, but
        // pointers into its score records or notice stamps do not survive, since the destructor
        // deletes those arrays.
        coordinator->~ActorCoordinator();
        new (coordinator) ActorCoordinator();
    }
}

// Hands out the mutex without locking it; the caller holds it for as long as it needs. Being a
// local static, it is constructed on first use, so code running during static initialisation can
// use it too.
std::mutex& CoordinatorMembershipLock() {
    static std::mutex lock;
    return lock;
}

CoordinatorRegistry* GetCoordinatorRegistry() {
    static CoordinatorRegistry registry;
    return &registry;
}

namespace CoordinatorQueries {

// Points into the coordinator itself, not at a copy, so later joins and departures show through
// it. Null when the character is null or has no coordinator.
const MemberSet* MembersOf(const Character* character) {
    const ActorCoordinator* coordinator =
        character != nullptr ? Character::GetCoordinator(character) : nullptr;
    return coordinator != nullptr ? &coordinator->members : nullptr;
}

bool TestMember(const Character* character, const Character* member, uint64_t key) {
    const ActorCoordinator* coordinator =
        character != nullptr ? Character::GetCoordinator(character) : nullptr;
    return coordinator != nullptr && member != nullptr && ActorCoordinator::HasRole(coordinator, member, key);
}

}  // namespace CoordinatorQueries

// The value is copied under the lock and returned after it is released, so another thread may
// already have raised the counter when the caller looks at it.
uint8_t LockedCounter::Get(LockedCounter* counter) {
    SpinLock::Lock(&counter->lock);
    const uint8_t value = counter->value;
    SpinLock::Unlock(&counter->lock);
    return value;
}

void LockedCounter::Increment(LockedCounter* counter) {
    SpinLock::Lock(&counter->lock);
    ++counter->value;
    SpinLock::Unlock(&counter->lock);
}

// Picks the first member in set order whose timed status is active and whose primary record, if it
// has one, does not pass StateTestC. Busy members are skipped unless `anyBusy` is set. `out` is
// cleared first, so it and the return value are both null when nobody fits.
Character* ActorCoordinator::FindFirstWithActiveStatus(const ActorCoordinator* coordinator, Character** out,
                                                       bool anyBusy) {
    *out = nullptr;
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        Character* member = Character::Cast(handle->ResolveAndTouch());
        if (member == nullptr || member->timedStatus == nullptr ||
            !TimedStatus::IsActive(member->timedStatus))
            continue;
        const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(member);
        if (record != nullptr && record->StateTestC()) continue;  // its record is active
        if (!anyBusy && member->IsBusy()) continue;
        *out = member;
        break;
    }
    return *out;
}

// Two characters share a subject when their secondary records name the same one and agree in
// either duration or position. A character always matches itself, even without a record; for two
// different characters a missing record means no.
bool ActorCoordinator::SameSecondarySubject(const ActorCoordinator* /*coordinator*/,
                                            const Character* character, const Character* member) {
    if (member == character) return true;
    const KnowledgeEntryBase* ours = Character::GetSecondaryKnowledgeRecord(character);
    const KnowledgeEntryBase* theirs = Character::GetSecondaryKnowledgeRecord(member);
    if (ours == nullptr || theirs == nullptr) return false;
    EntityHandle a;
    EntityHandle b;
    if (!(*ours->GetSubjectHandle(&a) == *theirs->GetSubjectHandle(&b))) return false;
    GameTime ourDuration = kNeverTime;
    GameTime theirDuration = kNeverTime;
    ours->GetDuration(&ourDuration);
    theirs->GetDuration(&theirDuration);
    // kNeverTime stands for a duration that was not given, so both must be known before they are
    // compared. Subtracting the smaller from the larger gives the gap whichever record is the
    // longer.
    if (ourDuration != kNeverTime && theirDuration != kNeverTime) {
        const GameTime apart =
            ourDuration > theirDuration ? ourDuration - theirDuration : theirDuration - ourDuration;
        // Close durations settle it alone. A wider gap is not a refusal: it falls through to the
        // position test below.
        if (apart <= kSameSubjectDuration) return true;
    }
    HandleAndTransform here;
    HandleAndTransform there;
    HandleAndTransform::Init(&here);
    HandleAndTransform::Init(&there);
    ours->GetPosition(&here);
    theirs->GetPosition(&there);
    // Comparing squares avoids a square root; a distance of exactly kSameSubjectDistance still
    // counts as the same.
    return DistanceSquared3(here.transform.position, there.transform.position) <=
           kSameSubjectDistance * kSameSubjectDistance;
}

// Gives the first member in set order that shares the character's secondary subject and is wanted
// for the role, or an empty handle. The character can be picked itself when it is a member, since
// it matches its own subject.
EntityHandle* ActorCoordinator::PickMemberForRole(const ActorCoordinator* coordinator, EntityHandle* out,
                                                  const Character* character, uint64_t role,
                                                  int32_t /*flag*/) {
    out->Clear();
    // Needed on its own because SameSecondarySubject answers true for the character itself without
    // looking at records; without this test a character with no subject could still be picked.
    if (Character::GetSecondaryKnowledgeRecord(character) == nullptr) return out;
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator handle = MemberSet::Begin(&coordinator->members); handle != end; ++handle) {
        const Character* member = Character::Cast(handle->ResolveAndTouch());
        if (member == nullptr || !SameSecondarySubject(coordinator, character, member)) continue;
        if (!IsEligible(coordinator, member, role)) continue;
        *out = member->GetHandle();
        break;
    }
    return out;
}

bool ActorCoordinator::IsEngageableRecord(const ActorCoordinator* coordinator,
                                          const KnowledgeEntryBase* record) {
    if (coordinator == nullptr || record == nullptr) return false;
    uint8_t team = 0;
    record->GetSubjectTeam(&team);
    if (!TeamRelations::Test(coordinator->team, team) || !record->IsValid()) return false;
    return record->Kind == 2 || record->Kind == 3 || record->Kind == 4 || record->Kind == 7;
}

namespace {

// A member without a primary record has no key, not key 0.
bool HasPrimaryKey(const Character* member, uint64_t key) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(member);
    return record != nullptr && record->Key == key;
}

}  // namespace

bool ActorCoordinator::AnyOtherReadyMemberWithKey(const ActorCoordinator* coordinator, uint64_t key,
                                                  const EntityHandle& excluded) {
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        // Compared by handle before resolving, so the excluded member is neither resolved nor
        // touched.
        if (*h == excluded) continue;
        const Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member->IsVetoedByLink() || !member->IsIdleState()) continue;
        if (HasPrimaryKey(member, key)) return true;
    }
    return false;
}

int32_t ActorCoordinator::CountWithKey(const ActorCoordinator* coordinator, uint64_t key) {
    int32_t count = 0;
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members);
         h != MemberSet::End(&coordinator->members); ++h) {
        const Character* member = Character::Cast(h->ResolveAndTouch());
        if (member != nullptr && HasPrimaryKey(member, key)) ++count;
    }
    return count;
}

void ActorCoordinator::EndStep(ActorCoordinator* coordinator) {
    coordinator->cachedRecordValue = LifecycleRecords::Count();
    ++coordinator->endSteps;
}

// The role kinds are the hashes the role quotas and scores name; the values are ours: one shared
// start value, and a smaller one for the lead-by-time kind at index 12.
RoleKindEntry g_roleKinds[kRoleKindCount] = {
    {0x0b17838de607d694, 0}, {0x0d306a96ce5f5f48, 0}, {0x14c637317ceaa726, 0}, {0x150d50340ed615b9, 0},
    {0x21b06238fc4153dd, 0}, {0x2a0c89412e1d5910, 0}, {0x2e0cb1c10862e622, 0}, {0x3452d12a5fdb629e, 0},
    {0x4f8b891466d52a93, 0}, {0x642f32b34d3effb6, 0}, {0x685cb05372a4a120, 0}, {0xbeba0bd0cbfa9676, 0},
    {0xbec56a70b44ecd76, 4}, {0xbfcc16f617e9ac23, 0}, {0xcefe7301d3f21707, 0}, {0xd75af9d2df7c4ed8, 0},
    {0xe44db0e55b3be52c, 0}, {0xe565abbd5321b467, 0}, {0xefa24f00ad9295c8, 0},
};

namespace {

constexpr uint32_t kSharedKindValue = 8;
// A position in g_roleKinds, counted from 0, so it has to move along if rows are added or
// reordered before it.
constexpr int32_t kSeparateKindIndex = 12;

// The flag is just a means to run the loop during static initialisation. It raises the rows from 0
// to 8 and leaves index 12 at its 4. ResetState copies these values into the score records, so it
// has to have run before a coordinator is reset.
const bool g_kindValuesCopied = [] {
    for (int32_t i = 0; i < kRoleKindCount; ++i) {
        if (i != kSeparateKindIndex) g_roleKinds[i].value = kSharedKindValue;
    }
    return true;
}();

// Any nonzero `playerSlots` gives kMultiSlotCount, not the number itself. If the app interface is
// not an AppStateBase the cast gives null and a single slot is used.
uint32_t PlayerSlotCountFromAppState() {
    const auto* app = dynamic_cast<const AppStateBase*>(GetAppInterface());
    return app != nullptr && app->playerSlots != 0 ? ActorCoordinator::kMultiSlotCount : 1;
}

}  // namespace

// Narrows to a 16-bit half by moving the exponent from bias 127 to bias 15 and keeping the top 10
// mantissa bits. The lower 13 bits are cut off, so values round towards zero. 1.0f has exponent
// 127, giving 127 - 112 = 15 and the half 0x3c00.
uint16_t RoleScoreRecord::FloatToHalf(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    const uint32_t exponent = (bits >> 23) & 0xff;
    // Exponent 143 means 2^16 = 65536, past the largest finite half of 65504, so the result is an
    // infinity with the sign kept. NaN, with exponent 255, takes this way too.
    if (exponent >= 143) return sign | 0x7c00;
    // Exponent 112 means 2^-15, below the smallest normal half of 2^-14. Such values become a zero
    // with the sign kept, so no subnormal half is produced.
    if (exponent <= 112) return sign;
    return static_cast<uint16_t>(sign | ((exponent - 112) << 10) | ((bits >> 13) & 0x3ff));
}

// Widening is exact for finite values. Adding 112 restores the float bias: 0x3c00 has exponent 15,
// giving 127 and so 1.0f. With exponent 31, mantissa 0 gives an infinity and any other mantissa a
// NaN.
float RoleScoreRecord::HalfToFloat(uint16_t half) {
    const uint32_t sign = uint32_t{half & 0x8000u} << 16;
    const uint32_t exponent = (half >> 10) & 0x1f;
    const uint32_t mantissa = half & 0x3ffu;
    if (exponent == 0x1f) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
    if (exponent == 0) {
        // A half with exponent 0 has no implied leading one and counts in steps of 2^-24: mantissa
        // 1 is 2^-24, and mantissa 0 is zero. The sign is applied afterwards so that negative zero
        // survives.
        const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;
        return sign != 0 ? -magnitude : magnitude;
    }
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

// False when the area is full as well as when the handle is already there, so the result alone
// does not tell the two apart.
bool MemberAreaAssignment::Add(MemberAreaAssignment* area, const EntityHandle& handle) {
    if (area->count == kCapacity) return false;
    for (int32_t i = 0; i < area->count; ++i) {
        if (area->handles[i] == handle) return false;
    }
    area->handles[area->count++] = handle;
    return true;
}

void MemberAreaAssignment::Remove(MemberAreaAssignment* area, const EntityHandle& handle) {
    for (int32_t i = 0; i < area->count; ++i) {
        if (!(area->handles[i] == handle)) continue;
        // The last handle fills the gap, so order is not kept: removing A from {A, B, C} leaves
        // {C, B}. The vacated place is cleared next, which also covers removing the last handle,
        // where this line copies it onto itself.
        area->handles[i] = area->handles[--area->count];
        area->handles[area->count].Clear();
        return;
    }
}

void MemberAreaAssignment::Reset(MemberAreaAssignment* area) {
    for (EntityHandle& handle : area->handles) handle.Clear();
    area->count = 0;
}

void CoordinatorAuxiliary::Init(CoordinatorAuxiliary* auxiliary, int32_t capacity,
                                bool alliedWithLocalPlayer) {
    auxiliary->capacity = capacity;
    auxiliary->alliedWithLocalPlayer = alliedWithLocalPlayer ? 1 : 0;
    auxiliary->steps = 0;
}

// Leaves the capacity and the alliance flag as Init set them, so a coordinator that is given
// another team needs Init rather than this.
void CoordinatorAuxiliary::Reset(CoordinatorAuxiliary* auxiliary) {
    auxiliary->steps = 0;
}

void CoordinatorAuxiliary::Step(CoordinatorAuxiliary* auxiliary) {
    SpinLock::Lock(&auxiliary->lock);
    ++auxiliary->steps;
    SpinLock::Unlock(&auxiliary->lock);
}

void Role3452Tracker::ResetTimes(Role3452Tracker* tracker) {
    for (GameTime& stamp : tracker->stamps) stamp = kNeverTime;
    tracker->latestMemberTime = kNeverTime;
}

// Allocates one block of score records, `playerSlotCount` for each role kind, and one notice stamp
// per slot. Allocation does not throw: a null array is kept, and the code that reads it checks for
// that. The records are only zeroed here; their working start values come from ResetState.
ActorCoordinator::ActorCoordinator() {
    MemberSet::Construct(&members);
    relations.owner = this;
    EventPost::Init(&post, this);
    // Read once and kept, because both array sizes and the record indexing depend on it. Changing
    // it later without allocating again would make the index run outside the block.
    playerSlotCount = PlayerSlotCountFromAppState();
    const uint32_t recordCount = static_cast<uint32_t>(kRoleKindCount) * playerSlotCount;
    scoreRecords = new (std::nothrow) RoleScoreRecord[recordCount];
    if (scoreRecords != nullptr) std::memset(scoreRecords, 0, sizeof(RoleScoreRecord) * recordCount);
    playerNoticeStamps = new (std::nothrow) GameTime[playerSlotCount]();
}

ActorCoordinator::~ActorCoordinator() {
    delete[] scoreRecords;
    delete[] playerNoticeStamps;
}

// The index is not checked and must lie below kRoleKindCount, so the 0xffffffff that KindIndexOf
// returns for an unknown kind must not be passed on to here.
uint64_t* ActorCoordinator::KindKeyAt(uint64_t* out, uint32_t index) {
    *out = g_roleKinds[index].key;
    return out;
}

uint32_t ActorCoordinator::KindIndexOf(uint64_t kind) {
    for (int32_t i = 0; i < kRoleKindCount; ++i) {
        if (g_roleKinds[i].key == kind) return static_cast<uint32_t>(i);
    }
    return 0xffffffff;
}

// Null for an unknown kind or when the records could not be allocated, so callers have to test the
// result. The slot must be below `playerSlotCount`; a larger one would land among the next kind's
// records.
RoleScoreRecord* ActorCoordinator::GetScoreRecord(ActorCoordinator* coordinator, uint32_t slot,
                                                  uint64_t kind) {
    const uint32_t index = KindIndexOf(kind);
    if (index == 0xffffffff || coordinator->scoreRecords == nullptr) return nullptr;
    // Records lie kind after kind, with the slots side by side within a kind. With 4 slots, slot 1
    // of kind index 2 is record 1 + 2 * 4 = 9.
    return coordinator->scoreRecords + slot + index * coordinator->playerSlotCount;
}

const RoleScoreRecord* ActorCoordinator::GetScoreRecord(const ActorCoordinator* coordinator, uint32_t slot,
                                                        uint64_t kind) {
    // The cast only lets both overloads share one lookup; nothing is written, and the result is
    // const again.
    return GetScoreRecord(const_cast<ActorCoordinator*>(coordinator), slot, kind);
}

RoleScoreRecord* ActorCoordinator::GetScoreRecordFor(ActorCoordinator* coordinator, const WorldEntity* entity,
                                                     uint64_t kind) {
    return GetScoreRecord(coordinator, GetScoreSlot(coordinator, entity), kind);
}

const RoleScoreRecord* ActorCoordinator::GetScoreRecordFor(const ActorCoordinator* coordinator,
                                                           const WorldEntity* entity, uint64_t kind) {
    return GetScoreRecord(coordinator, GetScoreSlot(coordinator, entity), kind);
}

GameTime ActorCoordinator::Now(const ActorCoordinator* /*coordinator*/) {
    return GetEntityClock()->now;
}

// Until the players' own slots are assigned, every entity's scores are kept under slot 0.
uint32_t ActorCoordinator::GetScoreSlot(const ActorCoordinator* /*coordinator*/,
                                        const WorldEntity* /*entity*/) {
    return 0;
}

// For a coordinator that is being given out: it sets the owner links and works out the alliance,
// then clears the state. `team` must already be final, since the alliance is computed here once
// and not followed afterwards.
void ActorCoordinator::Init(ActorCoordinator* coordinator, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    MemberAreaAssignment::Reset(&coordinator->area);
    RelationTable::Init(&coordinator->relations, coordinator);
    coordinator->auxiliary.owner = coordinator;
    uint8_t localTeam = 0;
    GetLocalPlayerTeam(&localTeam);
    CoordinatorAuxiliary::Init(&coordinator->auxiliary, 64,
                               TeamRelations::AreAllied(coordinator->team, localTeam));
    coordinator->leadTracker.owner = coordinator;
    Role3452Tracker::ResetTimes(&coordinator->leadTracker);
    EventPost::Init(&coordinator->post, coordinator);
    ResetState(coordinator);
}

// Clears a coordinator that Init has already set up. Owner links, capacity and alliance are not
// set again, so this cannot stand in for Init.
void ActorCoordinator::Reset(ActorCoordinator* coordinator, int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) {
    MemberAreaAssignment::Reset(&coordinator->area);
    RelationTable::Clear(&coordinator->relations);
    CoordinatorAuxiliary::Reset(&coordinator->auxiliary);
    Role3452Tracker::ResetTimes(&coordinator->leadTracker);
    EventPost::Reset(&coordinator->post);
    ResetState(coordinator);
}

namespace {

// Counts resets over all coordinators together. Relaxed order is enough because the number is not
// used to publish any other data.
std::atomic<uint64_t> g_stateResets{0};

}  // namespace

uint64_t ActorCoordinator::StateResetCount() {
    return g_stateResets.load(std::memory_order_relaxed);
}

void ActorCoordinator::ResetState(ActorCoordinator* coordinator) {
    g_stateResets.fetch_add(1, std::memory_order_relaxed);
    coordinator->stampD = kNeverTime;
    coordinator->variantAMemberCount = 0;
    coordinator->stampA = kNeverTime;
    coordinator->stampC = kNeverTime;
    const GameTime now = Now(coordinator);
    if (coordinator->playerNoticeStamps != nullptr) {
        // Unlike the other stamps, which go to kNeverTime, these start at the present time, so
        // time since a player's last notice is counted from the reset.
        for (uint32_t s = 0; s < coordinator->playerSlotCount; ++s) coordinator->playerNoticeStamps[s] = now;
    }
    coordinator->stampB = kNeverTime;
    coordinator->resetByte = 0;
    const uint16_t noScore = RoleScoreRecord::FloatToHalf(kNoScore);
    // The null test sits in the loop condition, so a coordinator whose records could not be
    // allocated skips the scores and still gets the rest of its reset.
    for (int32_t k = 0; coordinator->scoreRecords != nullptr && k < KindCount(coordinator); ++k) {
        for (uint32_t s = 0; s < coordinator->playerSlotCount; ++s) {
            // Has to use the same layout as GetScoreRecord, or lookups would read another kind's
            // start value.
            RoleScoreRecord* record = coordinator->scoreRecords + s + k * coordinator->playerSlotCount;
            for (int32_t i = 0; i < RoleScoreRecord::kEntryCount; ++i)
                record->entries[i] = {static_cast<uint16_t>(i), noScore};
            record->kindValue = g_roleKinds[k].value;
            record->a = kRecordStartValue;
            record->b = kRecordStartValue;
        }
    }
    coordinator->handleC.Clear();
}

namespace {

// By the class bits alone: a member leaves while the character is destroyed, after its variant's
// destructor has run, so a cast to the variant would name an object that is no longer one.
bool IsVariantA(const Character* character) {
    return character != nullptr && IsOfClass(character->typeRecord, CharacterVariantA::Descriptor());
}

}  // namespace

// Must be matched by one OnMemberRemoved for the same character, as the count is kept by steps and
// not recounted from the member set.
void ActorCoordinator::OnMemberAdded(ActorCoordinator* coordinator, Character* character) {
    if (IsVariantA(character)) ++coordinator->variantAMemberCount;
}

// Drops the leaving character from the area and from the variant count. An entity that does not
// cast to a character gives an empty handle for the area and leaves the count alone, since
// IsVariantA is false for null.
void ActorCoordinator::OnMemberRemoved(ActorCoordinator* coordinator, WorldEntity* entity) {
    Character* character = Character::Cast(entity);
    MemberAreaAssignment::Remove(&coordinator->area,
                                 character != nullptr ? character->GetHandle() : EntityHandle{});
    if (IsVariantA(character)) --coordinator->variantAMemberCount;
}

void ActorCoordinator::StepAuxiliary(ActorCoordinator* coordinator) {
    CoordinatorAuxiliary::Step(&coordinator->auxiliary);
    Role3452Tracker::DebugHook(&coordinator->leadTracker);
}

void ActorCoordinator::ReleaseMembers(ActorCoordinator* coordinator) {
    MemberSet::Release(&coordinator->members);
}
