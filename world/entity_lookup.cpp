/*
 * Answers searches, counts and rotating selections over the world's entity pool, and removes or
 * hands on entries of the admitted list and the two recent rings. The searches give a visitor to
 * one shared walk, where returning false ends the walk and returning true goes on; the nearest and
 * counting queries build on it through two templates. Access to a single pool record takes the
 * world lock directly and looks the handle up. The group functions hold the character group
 * registry's lock instead, and write into arrays that the caller owns.
 */
#include "world/entity_lookup.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/players/player_registry.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "knowledge/entries/actor_knowledge.h"
#include "world/attached_state.h"

namespace {

// Measures x, y and z only; w plays no part.
float Distance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The character the local player controls, or null; no lock is needed for it.
Character* LocalPlayerCharacter() {
    PlayerObject* record = PlayerRegistry::GetRecord(GetPlayerRegistry(), -1);
    return Character::Cast(PlayerRegistry::GetControlledEntity(record));
}

// A valid snapshot controller of the entity, or null.
CharacterSnapshot* ValidSnapshot(const WorldEntity* entity) {
    CharacterSnapshot* snapshot = GetAttachedSnapshot(entity);
    return snapshot != nullptr && snapshot->IsValid() ? snapshot : nullptr;
}

// Null counts as no, so the result of ValidSnapshot can be passed in unchecked.
bool CountsInTeamQueries(const CharacterSnapshot* snapshot) {
    return snapshot != nullptr && (snapshot->flags & CharacterSnapshot::kUncountedFlag) == 0;
}

template <typename Visit>
void Walk(WorldEntityManager* m, uint32_t filter, Visit&& visit, std::source_location loc) {
    WalkEntityPool(&m->entityPool, &m->worldLock, filter, visit, loc);
}

// Only the newest entry about the query is tested. If it fails, no older entry is tried.
bool KnowsQuery(Character* candidate, const WorldEntity* query) {
    KnowledgeEntryBase* entry = ActorKnowledge::FindNewestByHandle(candidate->knowledge, query->GetHandle());
    return entry != nullptr && entry->CurrentTest();
}

// The team relation is tested on every call; kAnyTeam lifts only the exact team match. Flags add
// conditions that must all hold: with flags 5 the candidate has to know the query and also be a
// CharacterVariantC.
bool PassesNearestTests(Character* candidate, const WorldEntity* query, uint32_t flags, uint8_t team) {
    if (!TeamRelations::Test(candidate->team, query->team)) return false;
    if (team != WorldQuery::kAnyTeam && team != candidate->team) return false;
    if ((flags & NearestFlag::KnowsQuery) != 0 && !KnowsQuery(candidate, query)) return false;
    if ((flags & NearestFlag::VariantCOnly) != 0 && CharacterVariantC::CastAny(candidate) == nullptr)
        return false;
    if ((flags & NearestFlag::MayEngage) != 0 && !candidate->MayEngage(0)) return false;
    if ((flags & NearestFlag::NoDistinguishedEntry) != 0 &&
        Character::HasDistinguishedLookupEntry(candidate)) {
        return false;
    }
    return true;
}

// Walks the whole pool and keeps the closest match within `limit`; `match` gives the matching
// result for an entity and the position its distance is measured from, or null.
template <typename Result, typename Match>
Result* FindNearest(WorldEntityManager* m, const Vec4& origin, float limit, Match&& match,
                    std::source_location loc) {
    Result* best = nullptr;
    Walk(
        m, EntityFilter::All,
        [&](WorldEntity* entity) {
            Vec4 position{};
            Result* found = match(entity, &position);
            if (found == nullptr) return true;
            const float distance = Distance(position, origin);
            // The limit itself is in range, and it shrinks to each accepted distance. With a limit
            // of 10 and matches at 8, 9 and 8 in pool order, the second is dropped and the third
            // replaces the first, since an equal distance still wins.
            if (distance > limit) return true;
            best = found;
            limit = distance;
            return true;
        },
        loc);
    return best;
}

// Counts the characters whose snapshot counts in team queries and whose team `teamMatches`.
template <typename TeamMatch>
int32_t CountSnapshots(WorldEntityManager* m, TeamMatch&& teamMatches, std::source_location loc) {
    int32_t count = 0;
    Walk(
        m, EntityFilter::All,
        [&](WorldEntity* entity) {
            const CharacterSnapshot* snapshot = ValidSnapshot(entity);
            // The snapshot test has to stay on the left: it stops a null snapshot from being read
            // for its team.
            if (CountsInTeamQueries(snapshot) && teamMatches(snapshot->team)) ++count;
            return true;
        },
        loc);
    return count;
}

}  // namespace

// Matches either the name hash or the script id, and the first hit in pool order wins. The local
// player's name skips the walk, so the filter has no effect on it, and the result is null when the
// player controls no character.
WorldEntity* WorldEntityManager::FindEntityByNameHash(WorldEntityManager* m, uint64_t key, uint32_t filter,
                                                      std::source_location loc) {
    if (key == kLocalPlayerName) return LocalPlayerCharacter();
    WorldEntity* found = nullptr;
    Walk(
        m, filter,
        [&](WorldEntity* entity) {
            if (entity->nameHash != key && entity->scriptId != key) return true;
            found = entity;
            return false;
        },
        loc);
    return found;
}

// Compares script ids alone, unlike FindEntityByNameHash. The handle is cleared before anything
// else, so a search without a match returns a cleared handle and not the caller's old value.
EntityHandle* WorldEntityManager::FindEntityHandleByScriptId(WorldEntityManager* m, EntityHandle* out,
                                                             uint64_t key, std::source_location loc) {
    out->Clear();
    if (key == kLocalPlayerName) {
        if (Character* player = LocalPlayerCharacter()) EntityHandle::FromEntity(out, player);
        return out;
    }
    Walk(
        m, EntityFilter::Default,
        [&](WorldEntity* entity) {
            if (entity->scriptId != key) return true;
            EntityHandle::FromEntity(out, entity);
            return false;
        },
        loc);
    return out;
}

// Has no shortcut for the local player's name: the key is compared with engine keys only, over the
// whole pool.
WorldEntity* WorldEntityManager::FindEntityByEngineKey(WorldEntityManager* m, uint64_t key,
                                                       std::source_location loc) {
    WorldEntity* found = nullptr;
    Walk(
        m, EntityFilter::All,
        [&](WorldEntity* entity) {
            if (entity->engineKey != key) return true;
            found = entity;
            return false;
        },
        loc);
    return found;
}

int32_t WorldEntityManager::IndexOfEntityHandle(WorldEntityManager* m, const EntityHandle& handle,
                                                std::source_location loc) {
    // Held until the index is worked out, since the record pointer refers into the pool.
    const ScopedSharedLock hold(&m->worldLock, loc);
    const EntityPoolRecord* record = FindRecordOfHandle(m, handle, loc);
    return record == nullptr ? -1 : static_cast<int32_t>(SlotPool::IndexOf(&m->entityPool, record));
}

// A handle without a record is ignored, and the caller is not told.
void WorldEntityManager::SetEntityInteractionRecord(WorldEntityManager* m, const EntityHandle& handle,
                                                    const InteractionRecord& record,
                                                    std::source_location loc) {
    const ScopedSharedLock hold(&m->worldLock, loc);
    if (EntityPoolRecord* poolRecord = FindRecordOfHandle(m, handle, loc)) poolRecord->interaction = record;
}

// The result points at the interaction inside the pool record, not at a copy, so later changes to
// that record show through it. Null means the handle has no record.
const InteractionRecord* WorldEntityManager::GetEntityInteractionRecord(WorldEntityManager* m,
                                                                        const EntityHandle& handle,
                                                                        std::source_location loc) {
    const ScopedSharedLock hold(&m->worldLock, loc);
    const EntityPoolRecord* record = FindRecordOfHandle(m, handle, loc);
    return record == nullptr ? nullptr : &record->interaction;
}

// Writes at most `maximum` records in pool order and returns how many were written; a maximum of 0
// or less writes nothing. The limit is tested before each step, so `out` needs room for exactly
// `maximum` entries.
int32_t WorldEntityManager::GatherHeldInteractionRecords(WorldEntityManager* m, InteractionRecord* out,
                                                         int32_t maximum, const EntityHandle& excluded,
                                                         uint8_t team, std::source_location loc) {
    const ScopedSharedLock hold(&m->worldLock, loc);
    int32_t count = 0;
    EntityPoolIterator it;
    EntityPoolIterator::InitUnfiltered(&it, &m->entityPool);
    for (; !it.AtEnd() && count < maximum; EntityPoolIterator::NextSetBit(&it)) {
        const EntityPoolRecord* record = EntityPoolIterator::Record(&it, loc);
        if (record->handle == excluded) continue;
        const WorldEntity* entity = record->handle.ResolveAndTouch();
        // A record whose entity no longer resolves still counts as held. A live entity holds its
        // record only while it is not dormant and the relation test between its team and the given
        // one fails.
        const bool held =
            entity == nullptr || (!entity->IsDormant() && !TeamRelations::Test(entity->team, team));
        if (held) out[count++] = record->interaction;
    }
    return count;
}

WorldEntity* WorldEntityManager::FindNearestCharacter(WorldEntityManager* m, WorldEntity* query,
                                                      float maximum, uint32_t flags, uint8_t team,
                                                      std::source_location loc) {
    if (query == nullptr) return nullptr;
    // The search is centred on the snapshot's position, so a query entity without a valid snapshot
    // finds nothing, even though the team tests read the entity itself.
    const CharacterSnapshot* controller = ValidSnapshot(query);
    if (controller == nullptr) return nullptr;
    return FindNearest<WorldEntity>(
        m, controller->transform.position, maximum,
        [&](WorldEntity* entity, Vec4* position) -> WorldEntity* {
            Character* candidate = Character::Cast(entity);
            if (candidate == nullptr || !PassesNearestTests(candidate, query, flags, team)) return nullptr;
            *position = candidate->transform.position;
            return candidate;
        },
        loc);
}

// Distance runs from the entity's own transform to each candidate's snapshot position. The
// candidate's team also comes from its snapshot, so an entity without a valid one cannot match.
WorldEntity* WorldEntityManager::FindNearestAlliedSnapshot(WorldEntityManager* m, WorldEntity* entity,
                                                           float maximum, std::source_location loc) {
    if (entity == nullptr) return nullptr;
    return FindNearest<WorldEntity>(
        m, entity->transform.position, maximum,
        [&](WorldEntity* candidate, Vec4* position) -> WorldEntity* {
            const CharacterSnapshot* snapshot = ValidSnapshot(candidate);
            if (snapshot == nullptr || !TeamRelations::AreAllied(snapshot->team, entity->team))
                return nullptr;
            *position = snapshot->transform.position;
            return candidate;
        },
        loc);
}

CharacterVariantB* WorldEntityManager::FindNearestVariantB(WorldEntityManager* m, WorldEntity* entity,
                                                           float maximum, std::source_location loc) {
    if (entity == nullptr) return nullptr;
    // A maximum of 0 or below means the default limit here. In the other nearest searches 0 stays
    // 0 and matches only at the very same position.
    const float limit = maximum > 0.0f ? maximum : WorldQuery::kDefaultLimit;
    return FindNearest<CharacterVariantB>(
        m, entity->transform.position, limit,
        [&](WorldEntity* candidate, Vec4* position) -> CharacterVariantB* {
            const CharacterSnapshot* snapshot = ValidSnapshot(candidate);
            CharacterVariantB* carrier = CharacterVariantB::CastAny(candidate);
            if (snapshot == nullptr || carrier == nullptr) return nullptr;
            *position = snapshot->transform.position;
            return carrier;
        },
        loc);
}

int32_t WorldEntityManager::CountAlliedSnapshots(WorldEntityManager* m, uint8_t team,
                                                 std::source_location loc) {
    return CountSnapshots(
        m, [team](uint8_t other) { return TeamRelations::AreAllied(other, team); }, loc);
}

// Needs equal team ids, where CountAlliedSnapshots asks the team relation.
int32_t WorldEntityManager::CountObjectsInGroup(WorldEntityManager* m, uint8_t team,
                                                std::source_location loc) {
    return CountSnapshots(
        m, [team](uint8_t other) { return other == team; }, loc);
}

// Gathers every entity that passes the mode mask, then copies out a window that starts at the
// bank's rotation offset and wraps round. The bank picks only the offset, not the entities. The
// offset is not moved here; AdvanceRotation does that.
int32_t WorldEntityManager::SelectFromBank(WorldEntityManager* m, uint32_t bank, EntityHandle* out,
                                           int32_t count, int32_t modeMask, std::source_location loc) {
    if (bank >= kGatherListCount || count <= 0) return 0;
    EntityHandle collected[kEntityPoolCapacity];
    uint32_t n = 0;
    Walk(
        m, EntityFilter::All,
        [&](WorldEntity* entity) {
            // A mask of -1 takes everything, non-characters included. Any other mask takes only
            // characters whose mode bit is set: 0x5 takes modes 0 and 2.
            if (modeMask != -1) {
                const Character* character = Character::Cast(entity);
                const int32_t mode = character == nullptr ? -1 : character->GetMode();
                // The range test must precede the shift, as shifting a 32-bit value by 32 or more,
                // or by a negative amount, is undefined.
                if (mode < 0 || mode > 31 || ((static_cast<uint32_t>(modeMask) >> mode) & 1u) == 0)
                    return true;
            }
            collected[n++] = entity->GetHandle();
            // Ends the walk once the array is full, so the write above never passes its end.
            return n < kEntityPoolCapacity;
        },
        loc);
    if (n == 0) return 0;
    const uint32_t written = std::min(static_cast<uint32_t>(count), n);
    const uint32_t start = m->rotationOffsets[bank];
    // The offset may exceed n, because it wraps at the pool's use count and not at the filtered
    // count. With n 5, offset 7 and count 4 the indices are 2, 3, 4 and 0. Since `written` is at
    // most n, no index repeats.
    for (uint32_t j = 0; j < written; ++j) out[j] = collected[(start + j) % n];
    return static_cast<int32_t>(written);
}

void WorldEntityManager::AdvanceRotation(WorldEntityManager* m, uint32_t bank, uint32_t step,
                                         std::source_location loc) {
    if (bank >= kGatherListCount) return;
    const ScopedSharedLock hold(&m->worldLock, loc);
    const uint64_t inUse = m->entityPool.inUse;
    if (inUse == 0) return;
    // The sum is made in 64 bits so that it cannot wrap before the remainder is taken. Offset 6
    // and step 3 with 7 in use give 2. The early return for an empty pool avoids a remainder by
    // zero.
    m->rotationOffsets[bank] = static_cast<uint32_t>((uint64_t{m->rotationOffsets[bank]} + step) % inUse);
}

namespace {

// Relies on the list being sorted by handle id, and keeps it so by moving the tail down one place.
void EraseFromAdmitted(AdmittedEntityVector* admitted, const EntityHandle& handle) {
    AdmittedEntity* begin = admitted->storage;
    AdmittedEntity* end = begin + admitted->count;
    AdmittedEntity* at = std::lower_bound(
        begin, end, handle.id, [](const AdmittedEntity& entry, int32_t id) { return entry.handle.id < id; });
    // The search compares ids only, so the full handle is checked here: an entry with the same id
    // but another handle stays.
    if (at == end || at->handle != handle) return;
    std::move(at + 1, end, at);
    --admitted->count;
}

// Removes every entry equal to the handle, closing gaps toward the read position.
void EraseFromRing(EntityHandleRing* ring, uint8_t* ringCounter, const EntityHandle& handle) {
    // The counter drops by at most one per call, however many equal entries are removed, and never
    // below 0.
    bool counted = false;
    uint32_t i = 0;
    while (i < ring->count) {
        const uint32_t at = (ring->head + i) % ring->capacity;
        if (ring->storage[at] != handle) {
            ++i;
            continue;
        }
        if (!counted && *ringCounter > 0) --*ringCounter;
        counted = true;
        // With capacity 8, head 6 and count 4 the entries lie in slots 6, 7, 0 and 1. Removing
        // slot 7 copies 0 to 7 and 1 to 0, leaving count 3 and the tail moved from 2 to 1. `i`
        // stays put, because the entry that slid into its place has not been tested yet.
        for (uint32_t k = i; k + 1 < ring->count; ++k) {
            ring->storage[(ring->head + k) % ring->capacity] =
                ring->storage[(ring->head + k + 1) % ring->capacity];
        }
        --ring->count;
        ring->tail = ring->tail == 0 ? ring->capacity - 1 : ring->tail - 1;
    }
}

}  // namespace

// Clears the handle from the admitted list and both rings. An empty ring is skipped and its
// counter left as it is.
void WorldEntityManager::RemoveFromAdmitted(WorldEntityManager* m, const EntityHandle& handle) {
    EraseFromAdmitted(&m->admittedEntities, handle);
    for (int32_t bank = 0; bank < 2; ++bank) {
        EntityHandleRing* ring = &m->recentEntities[bank];
        if (ring->count > 0) EraseFromRing(ring, &m->recentEntityCounts[bank], handle);
    }
}

namespace {

// The carried values are 32-bit floats kept in the manager's 32-bit words.
float RingValue(const WorldEntityManager* m, uint32_t bank) {
    // The bits are reinterpreted, not converted; a numeric conversion to the integer word would
    // turn a carried 0.25 into 0.
    return std::bit_cast<float>(m->recentEntityValues[bank]);
}

void SetRingValue(WorldEntityManager* m, uint32_t bank, float value) {
    m->recentEntityValues[bank] = std::bit_cast<uint32_t>(value);
}

// Needs a ring that is not empty. Only the ring's own count changes, not the manager's counter for
// the bank.
EntityHandle TakeOldest(EntityHandleRing* ring) {
    const EntityHandle handle = ring->storage[ring->head];
    ring->head = (ring->head + 1) % ring->capacity;
    --ring->count;
    return handle;
}

// Needs a free slot: in a full ring the tail has come round to the head, and the write would
// replace the oldest entry.
void Append(EntityHandleRing* ring, const EntityHandle& handle) {
    ring->storage[ring->tail] = handle;
    ring->tail = (ring->tail + 1) % ring->capacity;
    ++ring->count;
}

}  // namespace

// Splits up to n handles between the two banks in proportion to how full each is (counter over
// limit), moving the oldest first. Each bank carries the unused part of its share to the next
// call, so small fractions add up to a whole handle in time.
void WorldEntityManager::TakeFromRecentRings(WorldEntityManager* m, uint32_t n, EntityHandleRing* out,
                                             std::source_location loc) {
    Check(out->count == 0 && out->capacity >= EntityHandleRing::kCapacity,
          "out->count == 0 && out->capacity >= EntityHandleRing::kCapacity", "", loc);
    bool rebuilt[2] = {false, false};
    float share[2] = {0.0f, 0.0f};
    float total = 0.0f;
    for (uint32_t bank = 0; bank < 2; ++bank) {
        // An empty ring is rebuilt before the shares are worked out, and the flag keeps the same
        // bank from being rebuilt again below.
        if (m->recentEntities[bank].count == 0) {
            RebuildRecentRing(m, bank);
            rebuilt[bank] = true;
        }
        const uint8_t counter = m->recentEntityCounts[bank];
        const uint8_t limit = m->recentEntityLimits[bank];
        const bool holds = m->recentEntities[bank].count > 0;
        // A ring with entries needs a limit other than 0, as the limit is the divisor on the next
        // line.
        Check(holds ? limit != 0 : counter == 0, "holds ? limit != 0 : counter == 0", "", loc);
        if (holds) share[bank] = static_cast<float>(counter) / static_cast<float>(limit);
        total += share[bank];
    }
    // Leaves before the division by the total, with the carried values untouched.
    if (!(total > 0.0f)) return;

    const uint32_t admitted = std::min(m->admittedEntities.count, n);
    for (uint32_t bank = 0; bank < 2; ++bank) {
        EntityHandleRing* ring = &m->recentEntities[bank];
        // Counters 5 and 10 with limits of 10 give shares 0.5 and 1.0, total 1.5. For 3 admitted
        // handles the banks gain 1.0 and 2.0. A carried 0.25 makes the first 1.25: one handle
        // moves and 0.25 is kept.
        float value = RingValue(m, bank) + static_cast<float>(admitted) / total * share[bank];
        if (value >= kRecentRingStep) {
            const uint32_t h = static_cast<uint32_t>(std::floor(value));
            if (ring->count < h && !rebuilt[bank]) RebuildRecentRing(m, bank);
            // Read after the possible rebuild, so the cap uses the counter as it stands then.
            const uint32_t most = std::min<uint32_t>(m->recentEntityCounts[bank], h);
            // A full out ring ends the move too: its unread entries are never overwritten.
            for (uint32_t moved = 0;
                 ring->count > 0 && value >= kRecentRingStep && moved < most && out->count < out->capacity;
                 ++moved) {
                Append(out, TakeOldest(ring));
                value -= kRecentRingStep;
            }
        }
        Check(value >= kRecentRingValueFloor, "value >= kRecentRingValueFloor", "", loc);
        // If the ring, the counter or the out ring ended the move early, whole steps remain in the
        // value as well and count towards the next call.
        SetRingValue(m, bank, value);
    }
}

// Sets bit j for each list entry that shares a group of some kind with the character. Bits are
// only ever set, so the caller supplies a cleared bitset with a word for every 64 entries.
void WorldEntityManager::MarkGroupMembers(WorldEntity* const* list, uint32_t count, uint64_t* bitset,
                                          const Character* character) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    registry->lock.LockShared();
    for (int32_t kind = 0; kind < CharacterGroupRegistry::kKindCount; ++kind) {
        CharacterGroup* group = nullptr;
        if (!CharacterGroupRegistry::FindGroupOf(registry, character, kind, &group)) continue;
        CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
            const WorldEntity* entity = member.character.Resolve();
            if (entity == nullptr) return false;
            // Finds the first index only; a second entry for the same entity gets no bit.
            WorldEntity* const* at = std::find(list, list + count, entity);
            if (at == list + count) return false;
            const auto j = static_cast<uint32_t>(at - list);
            // Index 70 sets bit 6 of word 1.
            bitset[j / 64] |= uint64_t{1} << (j % 64);
            return false;
        });
    }
    registry->lock.UnlockShared();
}

namespace {

// The first list index of each entity, found without searching the list.
class FirstIndexOf {
public:
    // Keeps the list pointer and stores only indices, so the list must outlive this object and
    // stay unchanged. Collisions step to the next slot; a repeated entity stops at its own slot,
    // which keeps the earlier index.
    FirstIndexOf(WorldEntity* const* list, uint32_t count) : list_(list) {
        std::fill(std::begin(slots_), std::end(slots_), kEmpty);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t slot = SlotOf(list[i]);
            while (slots_[slot] != kEmpty && list_[slots_[slot]] != list[i]) slot = (slot + 1) % kSlots;
            if (slots_[slot] == kEmpty) slots_[slot] = i;
        }
    }
    // kEmpty when the entity is in no entry.
    uint32_t Find(const WorldEntity* entity) const {
        // The loop has no other exit, so at least one slot must be empty. JoinGroupMembers ensures
        // this by refusing lists longer than half the slots.
        for (uint32_t slot = SlotOf(entity);; slot = (slot + 1) % kSlots) {
            if (slots_[slot] == kEmpty || list_[slots_[slot]] == entity) return slots_[slot];
        }
    }

    static constexpr uint32_t kEmpty = UINT32_MAX;
    // Twice the longest list a caller passes (the fixed and the candidate records of a full pool).
    static constexpr uint32_t kSlots = 4 * kEntityPoolCapacity;

private:
    static uint32_t SlotOf(const WorldEntity* entity) {
        const auto bits = reinterpret_cast<uintptr_t>(entity);
        // Multiplication binds tighter than the shift, so this keeps the top 24 bits of the 64-bit
        // product and then reduces them to a slot.
        return static_cast<uint32_t>((bits >> 4) * 0x9e3779b97f4a7c15ull >> 40) % kSlots;
    }

    WorldEntity* const* list_;
    uint32_t slots_[kSlots];
};

// Follows parents to the entry that is its own parent, pointing each visited entry at its
// grandparent on the way. For the chain 3, 2, 1, 0 a start at 3 sets parent[3] to 1, then reaches
// 0.
uint32_t RootOf(uint32_t* parent, uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

}  // namespace

// Merges list entries that share a group into one tree of `parent`. The caller prepares `parent`,
// normally with each entry as its own root, since RootOf stops only at such an entry. Only the
// first index of a repeated entity is joined.
void WorldEntityManager::JoinGroupMembers(WorldEntity* const* list, uint32_t count, uint32_t* parent) {
    if (!Check(count <= FirstIndexOf::kSlots / 2, "count <= kSlots / 2", "too many entries to join by group"))
        return;
    FirstIndexOf index(list, count);
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    registry->lock.LockShared();
    CharacterGroupRegistry::ForEachGroup(registry, [&](CharacterGroup& group) {
        uint32_t first = FirstIndexOf::kEmpty;
        CharacterGroup::AnyMember(&group, [&](const GroupMember& member) {
            const uint32_t at = index.Find(member.character.Resolve());
            if (at == FirstIndexOf::kEmpty) return false;
            if (first == FirstIndexOf::kEmpty) {
                first = at;
            } else {
                // Roots are linked, not the entries, so groups with a common member merge too.
                // With the list A, B, C, D and groups {A, C} and {C, D}, parent[2] becomes 0, then
                // parent[3] becomes the root of 2, again 0; B stays alone.
                parent[RootOf(parent, at)] = RootOf(parent, first);
            }
            return false;
        });
        return false;
    });
    registry->lock.UnlockShared();
}

// Zeroes the whole record array, not just the entries in use. The header is optional; null leaves
// only the result reset.
void WorldEntityManager::ResetQueryResult(WorldSnapshot* result, WorldSnapshotHeader* header) {
    result->entryCount = 0;
    result->extendedCount = 0;
    std::memset(static_cast<void*>(result->records), 0, sizeof(result->records));
    if (header == nullptr) return;
    header->mode = 2;
    header->second = 0;
}

// Add returns false on filling the last slot, which ends the walk before a write past the array.
void PoolHandleList::Collect(PoolHandleList* list, WorldEntityManager* m, uint32_t filter,
                             std::source_location loc) {
    list->count = 0;
    WalkEntityPool(
        &m->entityPool, &m->worldLock, filter, [&](WorldEntity* entity) { return list->Add(entity); }, loc);
}

uint64_t* EntityHandles::GetNameHash(const EntityHandle& handle, uint64_t* out) {
    const WorldEntity* entity = handle.Resolve();
    *out = entity == nullptr ? 0 : entity->nameHash;
    return out;
}

// Tests the handle first, so a stale one gives 0 and not the id it still stores.
int32_t EntityHandles::GetValidId(const EntityHandle& handle) {
    return handle.IsValid() ? handle.id : 0;
}

uint64_t* EntityHandles::GetScriptId(const EntityHandle& handle, uint64_t* out) {
    const WorldEntity* entity = handle.Resolve();
    *out = entity == nullptr ? 0 : entity->scriptId;
    return out;
}

CharacterSnapshot* EntityHandles::GetAttachedSnapshot(const EntityHandle& handle) {
    // The leading :: picks the global function, since the one defined here has the same name.
    return ::GetAttachedSnapshot(handle);
}
