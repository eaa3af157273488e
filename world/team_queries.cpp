// Small world operations that walk the pool for other subsystems: team and id queries, the bulk
// actions the developer menu and scripts trigger, a collector of filtered entities, the team
// contact stamps and the developer report of kind weights.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>
#include <vector>

#include "character/character_fwd.h"
#include "character/class/character_snapshot.h"
#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/named_records.h"
#include "engine/world/developer_selection.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/population.h"
#include "engine/world/world.h"
#include "engine/world/world_answers.h"
#include "engine/world/world_queries.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"
#include "world/attached_state.h"
#include "world/character_reads.h"
#include "world/entity_collector.h"
#include "world/entity_lookup.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

constexpr float kQueryPointW = 1.0f;
// What a bulk action deals and how its reactions are given.
constexpr float kBulkHitAmount = 1000.0f;
constexpr float kFirstReactionValue = 1.0f;
constexpr float kSecondReactionValue = 1.0f;
// The kind names of the weight report and the weight each entity adds.
constexpr uint64_t kKindNamesKey = 0xa7a777e0008f3176;
constexpr float kKindWeight = 1.0f;
constexpr uint8_t kTeamSumFlag = 0x04;  // bit 2 of the pool flag byte picks the second team sum
constexpr int32_t kReportChannel = 1;

// Looks the type up by hash on each call, then asks whether the entity's own type record is of
// that class.
bool IsKindOf(const WorldEntity* entity, uint64_t typeHash) {
    return IsOfClass(entity->typeRecord, TypeRegistry::Find(typeHash));
}

uint8_t LocalTeam() {
    uint8_t team = 0;
    GetLocalPlayerTeam(&team);
    return team;
}

bool IsSelected(const WorldEntity* entity) {
    return DebugContext::IsSelected(GetDebugContext(), entity->scriptId);
}

// Takes the handles of the entities that pass under the shared lock and acts on them after it.
template <typename Passes>
void ApplyAfterWalk(WorldEntityManager* m, Passes&& passes, bool destroy, std::source_location loc) {
    // The list holds handles, not pointers, because entities may die between the walk and the
    // action. Acting during the walk would not do: destroying an entity can need the world lock
    // exclusively while the walk holds it shared.
    PoolHandleList list;
    // The callback returns true to go on. An entity that does not pass is skipped with true; one
    // that passes returns what list.Add gives, so a refused handle ends the walk and the action
    // covers those gathered so far.
    WalkEntityPool(
        &m->entityPool, &m->worldLock, EntityFilter::All,
        [&](WorldEntity* entity) { return !passes(entity) || list.Add(entity); }, loc);
    WorldEntityManager::ApplyBulkAction(list.handles, static_cast<int32_t>(list.count), destroy);
}

// The kind names of the weight report as name hashes, read once.
struct KindNameList {
    uint32_t count;
    const char* const* names;
};

const std::vector<uint64_t>& KindNameHashes() {
    // Built on the first call and kept for the rest of the run. If the registry has no list at
    // that moment, the result is an empty vector, and the report then prints its totals alone.
    static const std::vector<uint64_t> hashes = [] {
        std::vector<uint64_t> out;
        const auto* list = static_cast<const KindNameList*>(NameRegistry::Get(kKindNamesKey));
        for (uint32_t i = 0; list != nullptr && i < list->count; ++i)
            out.push_back(HashName64(list->names[i]));
        return out;
    }();
    return hashes;
}

}  // namespace

// True when the character's own entity is the one whose attached snapshot lies closest to the
// point, counting just snapshots allied with the character's team. The character therefore needs
// an allied snapshot of its own to win; a null character gives false.
bool WorldEntityManager::IsNearestAlliedController(WorldEntityManager* m, const Character* character,
                                                   const Vec4& point) {
    if (character == nullptr) return false;
    const WorldEntity* nearest = nullptr;
    float best = FLT_MAX;
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        const CharacterSnapshot* controller = GetAttachedSnapshot(entity);
        if (controller == nullptr || !TeamRelations::AreAllied(EntityOf(character)->team, controller->team))
            return true;
        // Three snapshots at distances 4, 2 and 2 leave the second as nearest, so on a tie the
        // pool order decides.
        const float distance = std::sqrt(DistanceSquared3(controller->transform.position, point));
        // Strictly nearer: of two equally near, the first found stays.
        if (distance < best) {
            best = distance;
            nearest = entity;
        }
        return true;
    });
    return nearest == EntityOf(character);
}

// Tells only whether some allied snapshot is within range of the point, not which one. With none
// in the pool, best stays at FLT_MAX and the range test fails.
bool WorldEntityManager::FindNearestAlliedController(WorldEntityManager* m, const Character* character,
                                                     const Vec4& point) {
    if (character == nullptr) return false;
    float best = FLT_MAX;
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        const CharacterSnapshot* controller = GetAttachedSnapshot(entity);
        if (controller != nullptr && TeamRelations::AreAllied(EntityOf(character)->team, controller->team))
            best = std::min(best, DistanceSquared3(controller->transform.position, point));
        return true;
    });
    // Both sides are squared, which saves a root per entity: a range of 10 would be compared as
    // 100. A snapshot exactly at the range still counts.
    return best <= kAlliedSearchRange * kAlliedSearchRange;
}

bool WorldEntityManager::TeamTest(WorldEntityManager* /*m*/, const Character* character, uint64_t key) {
    return character != nullptr && Population::TeamPasses(EntityOf(character)->team, key);
}

bool WorldEntityManager::PlayerQuery(WorldEntityManager* /*m*/) {
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return false;
    // A copy, so that setting w leaves the player's own transform as it was.
    Vec4 point = player->transform.position;
    point.w = kQueryPointW;
    return WorldQuery::TestPoint(point, player->team);
}

bool WorldEntityManager::ScriptIdExists(WorldEntityManager* m, uint64_t id) {
    // The scan below takes no lock, so callers that do not hold the world lock come through here,
    // and callers that do hold it use the Locked form directly.
    const ScopedSharedLock hold(&m->worldLock);
    return ScriptIdExistsLocked(m, id);
}

bool WorldEntityManager::ScriptIdExistsLocked(WorldEntityManager* m, uint64_t id) {
    EntityPoolIterator it;
    EntityPoolIterator end;
    EntityPool::EndUnfiltered(&m->entityPool, &end);
    for (EntityPoolIterator::InitUnfiltered(&it, &m->entityPool); it.index != end.index;
         EntityPoolIterator::NextSetBit(&it)) {
        // A pool record can outlast its entity, in which case the handle resolves to null and the
        // record is passed over.
        const WorldEntity* entity = EntityPoolIterator::Record(&it)->handle.Resolve();
        if (entity != nullptr && entity->scriptId == id) return true;
    }
    return false;
}

bool WorldEntityManager::IsTrackedByIdle(WorldEntityManager* m, const WorldEntity* object) {
    // The engine's object check: a live entity that its own handle still names.
    if (object == nullptr || object->GetHandle().Resolve() != object) return false;
    bool tracked = false;
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        const Character* character = CastToCharacter(entity);
        // Each entity overwrites the result, so the walk has to end at the first match; going on
        // would let the next entity turn true back into false. A character out of action does not
        // count as tracking.
        tracked = character != nullptr && !EntityOf(character)->IsOutOfAction() &&
                  FallbackTrackedEntityOf(character) == object;
        return !tracked;
    });
    return tracked;
}

void WorldEntityManager::ApplyToHostiles(WorldEntityManager* m, uint64_t /*relationKey*/, bool selectedOnly) {
    // The local team is read once, before the walk, so all entities are measured against the same
    // team.
    const uint8_t local = LocalTeam();
    ApplyAfterWalk(
        m,
        [&](const WorldEntity* entity) {
            return TeamRelations::Test(local, entity->team) && (!selectedOnly || IsSelected(entity));
        },
        false, std::source_location::current());
}

void WorldEntityManager::ApplyToAllies(WorldEntityManager* m, uint64_t /*relationKey*/, bool selectedOnly) {
    const uint8_t local = LocalTeam();
    ApplyAfterWalk(
        m,
        [&](const WorldEntity* entity) {
            return TeamRelations::AreAllied(local, entity->team) && (!selectedOnly || IsSelected(entity));
        },
        false, std::source_location::current());
}

void WorldEntityManager::ApplyToCharacters(WorldEntityManager* m, bool destroy, bool selectedOnly) {
    ApplyAfterWalk(
        m,
        [&](const WorldEntity* entity) {
            const Character* character = CastToCharacter(entity);
            // An entity that is not a character gets key 0 and passes unless that is the player's
            // key. With destroy set it is destroyed like the others; without it, ApplyBulkAction
            // skips it.
            const uint64_t typeKey = character != nullptr ? ArchetypeKeyOf(character) : 0;
            return typeKey != kPlayerTypeKey && (!selectedOnly || IsSelected(entity));
        },
        destroy, std::source_location::current());
}

void WorldEntityManager::ApplyToSelected(WorldEntityManager* m, bool destroy) {
    ApplyAfterWalk(
        m,
        [&](const WorldEntity* entity) {
            // An entity whose handle no longer leads back to it is left out, even if its script id
            // is selected.
            return entity->GetHandle().Resolve() == entity && IsSelected(entity);
        },
        destroy, std::source_location::current());
}

// Runs without the world lock, on handles gathered earlier. With destroy set, any live entity
// goes; otherwise characters alone take a hit and then two reactions.
void WorldEntityManager::ApplyBulkAction(const EntityHandle* list, int32_t count, bool destroy) {
    for (int32_t i = 0; i < count; ++i) {
        // Resolved one at a time, just before use, because acting on one entry may have removed a
        // later one.
        WorldEntity* entity = list[i].ResolveAndTouch();
        if (entity == nullptr) continue;
        if (destroy) {
            Entity::Destroy(entity);
            continue;
        }
        Character* character = CastToCharacter(entity);
        if (character == nullptr) continue;
        if (EngineModeFlag != 0)
            EntityReactions::Report(EntityOf(character)->scriptId,
                                    reinterpret_cast<uintptr_t>(OwnerRecordOf(character)));
        TakeBulkHitOf(character, kBulkHitAmount, 0, 1);
        // Tested after the hit, so a busy character still takes the damage and misses only the
        // reactions.
        if (IsCharacterBusy(character)) continue;
        EntityReactions::First(EntityOf(character), 1, EntityReactionRecord::Default(), kFirstReactionValue);
        EntityReactions::Second(EntityOf(character), kSecondReactionValue, nullptr, 1);
    }
}

void WorldEntityManager::DestroyEntity(WorldEntityManager* /*m*/, WorldEntity* entity) {
    Entity::Destroy(entity);
}

// The mask bits are tested independently, and one match is enough to exclude. An entity of both
// 94e6 and E0b7 is kept when only the 94e6 bit is set, since that bit spares E0b7; setting the
// E0b7 bit excludes it.
bool EntityCollector::Excludes(const WorldEntity* entity) const {
    if ((exclusionMask & kExcludeTypeE0b7) != 0 && IsKindOf(entity, kTypeE0b7)) return true;
    if ((exclusionMask & kExcludeType94e6) != 0 && IsKindOf(entity, kType94e6) &&
        !IsKindOf(entity, kTypeE0b7))
        return true;
    if ((exclusionMask & kExcludeType9ac5) != 0 && IsKindOf(entity, kType9ac5)) return true;
    return (exclusionMask & kExcludeTypeF07b) != 0 && IsKindOf(entity, kTypeF07b);
}

void WorldEntityManager::CollectEntities(WorldEntityManager* m, EntityCollector* collector) {
    // The collector's mutex is taken before the world lock and held until the list is complete.
    // Code that needs both has to keep this order, or two threads could wait on each other.
    collector->mutex.Lock();
    collector->count = 0;
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        if ((collector->IncludeOutOfAction() || !entity->IsOutOfAction()) && collector->Accept(entity) &&
            !collector->Excludes(entity))
            collector->handles[collector->count++] = entity->GetHandle();
        // Stopping as soon as count reaches kCapacity keeps the write above inside the array.
        // Entities later in the pool are then left out.
        return collector->count < EntityCollector::kCapacity;
    });
    collector->mutex.Unlock();
}

void WorldEntityManager::StampTeamContact(WorldEntityManager* m, const Character* character) {
    // Slot 1 holds the last contact with a team that tests as hostile to the local player's, slot
    // 0 the last with any other. The time comes from the character's own clock, so it must be
    // compared with that clock.
    const int32_t entry = TeamRelations::Test(LocalTeam(), EntityOf(character)->team) ? 1 : 0;
    m->relationTimes[entry] = NowOf(EntityOf(character));
}

void WorldEntityManager::UpdateFrameTime(WorldEntityManager* m) {
    m->frameTime = GetFrameTime();
}

// Gathers hostile handles under the lock and runs the clearance test after it. With no hostiles
// the answer is true.
bool WorldEntityManager::AreHostilesClearOfPlayer(WorldEntityManager* m) {
    const uint8_t local = LocalTeam();
    PoolHandleList hostiles;
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::All, [&](WorldEntity* entity) {
        return !TeamRelations::Test(local, entity->team) || hostiles.Add(entity);
    });
    const WorldEntity* player = GetPlayerCharacter();
    for (uint32_t i = 0; i < hostiles.count; ++i) {
        const WorldEntity* hostile = hostiles.handles[i].Resolve();
        // A hostile that vanished after the walk no longer stands in the way and is passed over.
        if (hostile != nullptr && !PlayerTests::IsClear(hostile, player)) return false;
    }
    return true;
}

void WorldEntityManager::ReportKindWeights(WorldEntityManager* m) {
    const std::vector<uint64_t>& kinds = KindNameHashes();
    std::vector<float> kindSums(kinds.size(), 0.0f);
    float total = 0.0f;
    float teamSums[2] = {};
    WalkEntityPool(&m->entityPool, &m->worldLock, EntityFilter::Unmanaged, [&](WorldEntity* entity) {
        // Three entities, one with the flag set, give 3.0 in all and 2.0 and 1.0 by team. An
        // entity whose name is not in the list still counts in these sums, but in no kind's.
        total += kKindWeight;
        teamSums[(entity->poolFlags & kTeamSumFlag) != 0 ? 1 : 0] += kKindWeight;
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k] == entity->nameHash) kindSums[k] += kKindWeight;
        return true;
    });
    LogToChannel(kReportChannel, "kind weights: %.1f in all, %.1f and %.1f by team", total, teamSums[0],
                 teamSums[1]);
    // kindSums runs parallel to kinds, so one index serves both. Only hashes were kept, hence the
    // hexadecimal in place of names.
    for (size_t k = 0; k < kinds.size(); ++k)
        LogToChannel(kReportChannel, "kind weights: 0x%016llx %.1f",
                     static_cast<unsigned long long>(kinds[k]), kindSums[k]);
}
