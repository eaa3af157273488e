/*
 * Carries out work that was asked of the world earlier, and runs operations over all its entities.
 * Requests for random and broadcast actions are gathered as one bit per action in the manager's
 * masks; the dispatchers walk the pool to choose receivers, take and clear the masks, and call the
 * characters once the walk is over. Replacements and removals wait in fixed-size lists until
 * ProcessPendingActions empties them. Between a walk and the call that acts on its result,
 * entities are kept as handles and resolved again, because an earlier call may have destroyed
 * them.
 */
#include "world/action_dispatch.h"

#include <algorithm>
#include <bit>

#include "character/character_fwd.h"
#include "character/pool_walks.h"
#include "character/variants/character_variants.h"
#include "engine/core/random.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_queries.h"
#include "knowledge/actor_coordinator.h"
#include "navigation/nav_reference_record.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"
#include "options/team_index.h"
#include "world/entity_lookup.h"

float RelationDelaySeconds = 5.0f;

namespace {

// The visitor returns true to go on to the next entity and false to end the walk.
template <typename Visit>
void Walk(WorldEntityManager* m, Visit&& visit, std::source_location loc) {
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, visit, loc);
}

// Used by both the counting walk and the picking walk of a random dispatch: n and the total weight
// only fit the shares if both walks apply the same test.
bool IsRandomActionEligible(const Character* character) {
    return (character->optionByte & Character::kRandomActionCandidate) != 0 && !character->IsOutOfAction() &&
           (character->exclusionFlags & Character::kRandomActionExcluded) == 0;
}

int32_t CurrentFrame() {
    const FrameState* clock = GetFrameState();
    return clock == nullptr ? 0 : static_cast<int32_t>(clock->frameCounter);
}

const WeightTable* LookUpWeightTable(uint64_t key) {
    const auto* registry =
        static_cast<const WeightTableRegistry*>(NameRegistry::Get(kWeightTableRegistryKey));
    if (registry == nullptr) return nullptr;
    const uint64_t* end = registry->keys + registry->count;
    const uint64_t* at = std::lower_bound(registry->keys, end, key);
    // lower_bound gives the first key not less than the one sought, so a missing key shows as the
    // end or as a different key. The end must be tested first, as it cannot be read.
    if (at == end || *at != key) return nullptr;
    return registry->tables[at - registry->keys];
}

void ResolveWeightTable(WorldEntityManager* m) {
    if (m->weightTableRef == 0) {
        m->weightTable = nullptr;
        return;
    }
    const int32_t frame = CurrentFrame();
    // One lookup serves the whole frame: later calls with the same frame number keep the pointer
    // already found, even a null one.
    if (frame == m->weightTableFrame) return;
    m->weightTable = LookUpWeightTable(m->weightTableRef);
    m->weightTableFrame = frame;
}

// The first entry with the id wins. A script id the table lacks weighs 0, so its character is
// never chosen in a weighted pick.
float WeightOf(const WeightTable* table, uint64_t scriptId) {
    if (table == nullptr) return 0.0f;
    for (int32_t i = 0; i < table->count; ++i) {
        if (table->entries[i].scriptId == scriptId) return table->entries[i].weight;
    }
    return 0.0f;
}

// The eligible character whose share reaches r, walking in pool order; empty when none does.
EntityHandle PickByShare(WorldEntityManager* m, float r, uint32_t n, float totalWeight,
                         std::source_location loc) {
    const auto* table = static_cast<const WeightTable*>(m->weightTable);
    // Without a table, or when no eligible character has weight, each gets an equal share of 1 /
    // n; this also avoids dividing by a zero total.
    const bool weighted = n > 1 && table != nullptr && totalWeight > 0.0f;
    EntityHandle chosen;
    float sum = 0.0f;
    Walk(
        m,
        [&](WorldEntity* entity) {
            const Character* character = Character::Cast(entity);
            if (character == nullptr || !IsRandomActionEligible(character)) return true;
            sum +=
                weighted ? WeightOf(table, character->scriptId) / totalWeight : 1.0f / static_cast<float>(n);
            // Shares add up along the walk and the first sum above r wins. With weights 1 and 3
            // the sums are 0.25 and 1: r = 0.1 picks the first character, and r = 0.25 already
            // picks the second.
            if (r >= sum) return true;
            chosen = character->GetHandle();
            return false;
        },
        loc);
    return chosen;
}

// Left squared because the distances are only compared with each other, and the order is the same
// without the root.
float SquaredDistance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

struct BroadcastEntry {
    EntityHandle handle;
    float squaredDistance;
};

// True when the team is allied with at least one team whose bit is set in the mask; bits that do
// not validate to a team are passed over.
bool AlliedWithRequestingTeams(uint8_t team, uint32_t teamMask) {
    for (int32_t l = 0; l < kTeamCount; ++l) {
        if ((teamMask >> l & 1u) == 0) continue;
        uint8_t index;
        if (*ValidateTeamIndex(&index, l) == kNoTeam) continue;
        if (TeamRelations::AreAllied(team, index)) return true;
    }
    return false;
}

// Only actions 4 to 7 are filtered by team. They reach allies of the local player's team, and
// action 4 also reaches allies of the teams that made requests; every other action reaches all
// characters.
bool BroadcastReaches(int32_t action, uint8_t team, uint32_t teamMask, uint8_t localTeam) {
    if (action < 4 || action > 7) return true;
    if (action == 4 && AlliedWithRequestingTeams(team, teamMask)) return true;
    return TeamRelations::AreAllied(team, localTeam);
}

}  // namespace

void WorldEntityManager::RequestRandomAction(WorldEntityManager* m, int32_t action) {
    if (action < 0 || action >= kWorldActionCount) return;
    // Requests for the same action before the next dispatch merge into one bit, so it goes out
    // once. The range check above keeps a negative or too large number out of the shift.
    m->randomRequestMask |= 1u << action;
}

void WorldEntityManager::RequestBroadcastAction(WorldEntityManager* m, int32_t action,
                                                const Character* character) {
    if (action < 0 || action >= kWorldActionCount) return;
    m->broadcastRequestMask |= 1u << action;
    // One team mask serves all broadcast requests of the period, not one per action. Teams of 32
    // and up have no bit in it and would make the shift undefined.
    if (character != nullptr && character->team < 32) m->broadcastTeamMask |= 1u << character->team;
}

void WorldEntityManager::DispatchRandomActions(WorldEntityManager* m, std::source_location loc) {
    if (m->randomRequestMask == 0) return;
    // Action 1 displaces action 0 when both are requested: a mask of 3 becomes 2.
    if ((m->randomRequestMask & 2u) != 0) m->randomRequestMask &= ~1u;
    ResolveWeightTable(m);
    const auto* table = static_cast<const WeightTable*>(m->weightTable);

    // The number of candidates and their total weight must be known before any share can be worked
    // out, hence a full walk ahead of the picks.
    uint32_t n = 0;
    float totalWeight = 0.0f;
    Walk(
        m,
        [&](WorldEntity* entity) {
            const Character* character = Character::Cast(entity);
            if (character == nullptr || !IsRandomActionEligible(character)) return true;
            ++n;
            totalWeight += WeightOf(table, character->scriptId);
            return true;
        },
        loc);

    const uint32_t mask = m->randomRequestMask;
    // Cleared before the handlers run, so a request made by a handler stays for the next dispatch.
    // It is also cleared when nobody is eligible, which drops the requests rather than deferring
    // them.
    m->randomRequestMask = 0;
    if (n == 0) return;
    for (int32_t action = 0; action < kWorldActionCount; ++action) {
        if ((mask >> action & 1u) == 0) continue;
        // Each action draws its own number, so one character may be chosen for several actions.
        const float r = RandomFloat01();
        const EntityHandle chosen = PickByShare(m, r, n, totalWeight, loc);
        // Acted on after the selecting walk let the lock go (see PoolHandleList).
        if (Character* character = Character::Cast(chosen.ResolveAndTouch())) {
            Character::HandleWorldAction(character, action);
        }
    }
}

void WorldEntityManager::DispatchBroadcastActions(WorldEntityManager* m, std::source_location loc) {
    if (m->broadcastRequestMask == 0) return;
    const Vec4 reference = GetReferencePosition();
    uint8_t localTeam;
    GetLocalPlayerTeam(&localTeam);
    // One distance-ordered action is enough to sort the list for the whole dispatch: if actions 2
    // and 5 are both pending, action 2 goes out nearest first as well.
    const bool ordered = (m->broadcastRequestMask & kDistanceOrderedActions) != 0;

    BroadcastEntry work[kEntityPoolCapacity];
    uint32_t count = 0;
    Walk(
        m,
        [&](WorldEntity* entity) {
            const float d = ordered ? SquaredDistance(entity->transform.position, reference) : 0.0f;
            work[count++] = {entity->GetHandle(), d};
            // Stops the walk once the array is full, so the next store cannot run past its end.
            return count < kEntityPoolCapacity;
        },
        loc);
    if (ordered && count > 0) {
        // A stable sort keeps entities at equal distance in pool order.
        std::stable_sort(work, work + count, [](const BroadcastEntry& a, const BroadcastEntry& b) {
            return a.squaredDistance < b.squaredDistance;
        });
    }

    const uint32_t mask = m->broadcastRequestMask;
    const uint32_t teamMask = m->broadcastTeamMask;
    // Both masks are copied and cleared before the first handler runs, so broadcasts requested by
    // handlers wait for the next dispatch with their own teams.
    m->broadcastRequestMask = 0;
    m->broadcastTeamMask = 0;
    for (int32_t action = 0; action < kWorldActionCount; ++action) {
        if ((mask >> action & 1u) == 0) continue;
        for (uint32_t i = 0; i < count; ++i) {
            // The list holds every kind of entity, and those that are not characters drop out
            // here. The handle is resolved again for each action because a handler may have
            // removed the entity since.
            Character* character = Character::Cast(work[i].handle.ResolveAndTouch());
            if (character == nullptr || !BroadcastReaches(action, character->team, teamMask, localTeam))
                continue;
            Character::HandleWorldAction(character, action);
        }
    }
}

void WorldEntityManager::ProcessPendingActions(WorldEntityManager* m) {
    // The clamp keeps the loop inside the array whatever the stored count says.
    const int32_t count = std::clamp(m->pendingActionCount, 0, static_cast<int32_t>(kPendingActionCapacity));
    for (int32_t i = 0; i < count; ++i) {
        const PendingEntityAction pending = m->pendingActions[i];
        if (pending.action == PendingEntityAction::kNone) continue;
        WorldEntity* entity = pending.handle.ResolveAndTouch();
        if (entity == nullptr) continue;
        if (const Character* character = Character::Cast(entity)) {
            // The record is flagged before the entity is replaced or destroyed, while it can still
            // be reached through the character.
            if (CharacterReplacementRecord* record = character->GetReplacementRecord()) {
                record->flags |= CharacterReplacementRecord::kReplacingFlag;
                record->flags2 &= static_cast<uint8_t>(~CharacterReplacementRecord::kClearedOnAction);
            }
        }
        if (pending.action == PendingEntityAction::kReplace) {
            ReplaceEntity(m, entity);
        } else {
            // Whatever is neither kNone nor kReplace destroys the entity.
            Entity::Destroy(entity);
        }
    }
    m->pendingActionCount = 0;
    for (PendingEntityAction& pending : m->pendingActions) pending = {{}, PendingEntityAction::kNone};

    EntityHandle removals[kRemovalRequestCapacity];
    int32_t removalCount = 0;
    {
        // The lock covers only the copy and the reset of the count. Destruction happens after it
        // is released, so other threads can queue meanwhile, and their removals wait for the next
        // call.
        const SpinHold hold(&m->removalLock);
        removalCount = m->removalRequestCount;
        std::copy_n(m->removalRequests, removalCount, removals);
        m->removalRequestCount = 0;
    }
    for (int32_t i = 0; i < removalCount; ++i) {
        // A handle whose entity has gone since it was queued resolves to null and is skipped.
        if (WorldEntity* entity = removals[i].ResolveAndTouch()) Entity::Destroy(entity);
    }
}

bool WorldEntityManager::QueueEntityRemoval(WorldEntityManager* m, const EntityHandle& handle) {
    const SpinHold hold(&m->removalLock);
    // When the list is full the request is not stored, and false tells the caller so.
    if (m->removalRequestCount >= kRemovalRequestCapacity) return false;
    m->removalRequests[m->removalRequestCount++] = handle;
    return true;
}

void WorldEntityManager::ClearWorld(WorldEntityManager* m, std::source_location loc) {
    Reset(m);
    // Held until the loop ends, so the releases below run under the shared lock, unlike the action
    // handlers, which run after their walk.
    const ScopedSharedLock hold(&m->worldLock, loc);
    EntityPoolIterator it;
    EntityPoolIterator::Init(&it, &m->entityPool, &m->worldLock, EntityFilter::All, loc);
    while (!it.AtEnd()) {
        Handle16::Release(EntityPoolIterator::Deref(&it, loc));
        EntityPoolIterator::Advance(&it, loc);
    }
}

void WorldEntityManager::RunEngineStepOnAll(WorldEntityManager* m, std::source_location loc) {
    // The handles are gathered first and the steps run from the list, not from inside a pool walk.
    PoolHandleList list;
    PoolHandleList::Collect(&list, m, EntityFilter::All, loc);
    list.ForEach([](WorldEntity* entity) { entity->RunEngineStep(); });
}

void WorldEntityManager::CollectNavResults(WorldEntityManager* m, std::source_location loc) {
    PoolHandleList list;
    PoolHandleList::Collect(&list, m, EntityFilter::All, loc);
    ForEachCharacter(list, [](Character* character) { Character::TakePendingNavResult(character); });
}

void WorldEntityManager::ReplaceHandleEverywhere(WorldEntityManager* m, const EntityHandle& oldHandle,
                                                 const EntityHandle& newHandle, std::source_location loc) {
    Walk(
        m,
        [&](WorldEntity* entity) {
            if (Character* character = Character::Cast(entity)) {
                Character::ReplaceHandleReferences(character, oldHandle, newHandle);
            }
            return true;
        },
        loc);
    CoordinatorRegistry* registry = GetCoordinatorRegistry();
    // Each round clears the lowest set bit, so only occupied slots are visited: an occupancy of
    // binary 1010 visits slot 1, then slot 3.
    for (uint64_t bits = registry->occupancy; bits != 0; bits &= bits - 1) {
        ActorCoordinator* coordinator = registry->slots[std::countr_zero(bits)];
        if (coordinator != nullptr)
            RelationTable::ReplaceHandle(&coordinator->relations, newHandle, oldHandle);
    }
}

namespace {

// Refuses characters that are out of action, the excluded entity itself, and variants whose
// required entry has flags set. A character without a linked object then passes; one with it must
// not be linked to the excluded entity nor be busy.
bool TakesWorldResetMessage(Character* character, const WorldEntity* excluded) {
    if (character->IsOutOfAction() || character == excluded) return false;
    if (CharacterVariantE* variant = CharacterVariantE::CastAny(character)) {
        if (CharacterVariantE::GetRequiredEntry(variant)->flags != 0) return false;
    }
    const CharacterLinkedObject* linked = character->GetLinkedObject();
    if (linked == nullptr) return true;
    const EntityHandle excludedHandle = EntityHandle::FromEntity(excluded);
    // With nobody excluded, the links are not compared at all, so a handle made from a null entity
    // cannot match one.
    if (excluded != nullptr && (linked->linked[0] == excludedHandle || linked->linked[1] == excludedHandle)) {
        return false;
    }
    return (linked->stateWord & CharacterLinkedObject::kBusyBit) == 0;
}

}  // namespace

void WorldEntityManager::SendMessageToAllExcept(WorldEntityManager* m, const WorldEntity* excluded,
                                                std::source_location loc) {
    if (WorldMessageSuppression != 0 || Session::GetRecord() == nullptr) return;
    PoolHandleList list;
    Walk(
        m,
        [&](WorldEntity* entity) {
            Character* character = Character::Cast(entity);
            if (character == nullptr || !TakesWorldResetMessage(character, excluded)) return true;
            // The result of Add goes back to the walk, so a false from it ends the collecting.
            return list.Add(character);
        },
        loc);
    // Messages go out after the walk, and each character handles its message before its state
    // object is reset and its child released.
    ForEachCharacter(list, [](Character* character) {
        TypedValue reply;
        SendNamedMessage(&reply, character->GetHandle(), kWorldResetMessage, EntityHandle{});
        character->ResetStateObject();
        Character::ReleaseAttachedChild(character, 1);
    });
}

float WorldEntityManager::SecondsSinceHook(const WorldEntityManager* m) {
    // The ticks are subtracted as integers before the conversion, since a float's 24 bits would
    // lose small differences between large times. A difference of 6442450944 ticks gives 1.5
    // seconds.
    return static_cast<float>(GetFrameTime() - m->hookTime) * kSecondsPerTick;
}

bool WorldEntityManager::IsRelationDelayOver(const WorldEntityManager* m, const Character* character) {
    uint8_t localTeam;
    GetLocalPlayerTeam(&localTeam);
    // Two times are kept, one for teams that pass the relation test with the local player's team
    // and one for the rest. The comparison below is strict, so a wait of exactly the delay is not
    // yet over.
    const int32_t i = TeamRelations::Test(localTeam, character->team) ? 1 : 0;
    const int64_t delay = SecondsToTime(RelationDelaySeconds);
    return NowOf(character) - m->relationTimes[i] > delay;
}

uint64_t* WorldEntityManager::GetWeightTableRef(const WorldEntityManager* m, uint64_t* out) {
    *out = m->weightTableRef;
    return out;
}

void WorldEntityManager::RefreshCharacterReferencePoint(WorldEntityManager* m, Character* character) {
    NavReferenceRecord* record = GetCharacterReferenceRecord(m, character);
    if (record == nullptr) return;
    // A record without a source is refreshed only while its counter is below the limit; one with a
    // source is refreshed whatever the counter. Returning here leaves the character's navigation
    // flags as they were.
    if (record->source == nullptr && record->counter >= kReferenceCounterLimit) return;
    CopyGlobalRecord128(record);
    Character::RefreshNavigationFlags(character);
}
