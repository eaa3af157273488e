/*
 * Keeps one lock-guarded record per player, rebuilt by walking the world's entity pool and summing
 * distance-weighted unit vectors from the hostile actors that know of that player.
 * InitPlayerThreatRecords has to run first, because it stores the player index that the networked
 * lookup in Update depends on. UpdatePlayerThreatRecords then refreshes the records, and Read
 * copies position and rotation out under the shared lock. The two atomic counters stand outside
 * the record locks and feed the run summary.
 */
#include "world/tracker/player_threat_record.h"

#include <atomic>
#include <bit>
#include <cmath>

#include "character/character_fwd.h"
#include "engine/core/assert.h"
#include "engine/core/run_summary.h"
#include "engine/core/services.h"
#include "engine/platform/network_game.h"
#include "engine/platform/session.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

uint8_t ThreatUpdateSuspended = 0;

namespace {

PlayerThreatRecord g_records[PlayerThreatRecord::kCount];
std::atomic<uint64_t> g_updates{0};
std::atomic<uint64_t> g_valid{0};

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

// Linear between the two distances: at 11 the fall is (11 - 2) / 18 * 0.9 = 0.45, which leaves
// 0.55. Both ends meet the constants, so the weight has no jump.
float Weight(float d) {
    if (d <= ThreatNearDistance) return ThreatWeightNear;
    if (d >= ThreatFarDistance) return ThreatWeightFar;
    return ThreatWeightNear - (d - ThreatNearDistance) / ThreatWeightSpan * ThreatWeightFall;
}

// Expects the caller to hold the record's lock exclusively. It leaves playerIndex alone, so a
// reset record still belongs to its player.
void Clear(PlayerThreatRecord* record) {
    record->valid = 0;
    record->position = Vec4{};
    record->direction = kThreatDefaultDirection;
}

WorldEntity* PlayerOf(const PlayerThreatRecord* record) {
    if (NetworkSessionFlag == 0) return GetPlayerCharacter();
    const NetworkPlayerEntry* entry =
        Session::GetPlayerEntry(Session::GetNetworkPlayerTable(), record->playerIndex);
    return entry != nullptr ? Entity::AsActor(entry->handle.Resolve()) : nullptr;
}

// The actor's newest usable knowledge of the player, or null.
const KnowledgeEntryBase* KnowledgeOfPlayer(const WorldEntity* e, const EntityHandle& player) {
    const Character* character = CastToCharacter(e);
    if (character == nullptr || KnowledgeOf(character) == nullptr) return nullptr;
    const KnowledgeEntryBase* k = ActorKnowledge::FindNewestByHandle(KnowledgeOf(character), player);
    if (k == nullptr || !k->IsValid()) return nullptr;
    // Old knowledge is dropped only when a coordinator exists and does not want the role; an actor
    // without a coordinator passes with knowledge of whatever age. The window's whole part is
    // 0x5dc, or 1500.
    const ActorCoordinator* coordinator = CoordinatorOf(character);
    if (coordinator != nullptr &&
        !ActorCoordinator::IsRoleWanted(coordinator, EntityOf(character), kThreatStaleAllowKey) &&
        !k->UpdatedWithin(&kThreatKnowledgeWindow))
        return nullptr;
    if (NetworkSessionFlag != 0 && !k->IsNetworkVisible()) return nullptr;
    return k;
}

// An entity that is no character, or has no coordinator, is not skipped for its role;
// KnowledgeOfPlayer turns away the non-characters afterwards.
bool IsSkipped(const WorldEntity* e, const WorldEntity* player) {
    if (e->IsOutOfAction() || TeamRelations::AreAllied(e->team, player->team)) return true;
    const Character* character = CastToCharacter(e);
    const ActorCoordinator* coordinator = character != nullptr ? CoordinatorOf(character) : nullptr;
    if (coordinator == nullptr) return false;
    const CoordinatorRegistry* registry = GetCoordinatorRegistry();
    // Counts the occupancy bits: 0b0101 gives 2 and brings the engage key into play, while a
    // single bit or a missing registry leaves the second key alone to decide.
    const bool several = registry != nullptr && std::popcount(registry->occupancy) > 1;
    if (several && ActorCoordinator::IsRoleWanted(coordinator, EntityOf(character), kThreatEngageKey))
        return true;
    return ActorCoordinator::IsRoleWanted(coordinator, EntityOf(character), kThreatEngageAllowKey);
}

std::string DescribeThreats() {
    return std::to_string(g_updates.load()) + " updates, " + std::to_string(g_valid.load()) +
           " with a threat";
}

}  // namespace

PlayerThreatRecord* PlayerThreatRecord::ByIndex(int32_t index) {
    if (!Check(index >= 0 && index < kCount, "index >= 0 && index < kCount",
               "a threat record past the players"))
        return &g_records[0];
    return &g_records[index];
}

PlayerThreatRecord* PlayerThreatRecord::ForEntity(const WorldEntity* entity) {
    if (NetworkSessionFlag == 0 || entity == nullptr) return &g_records[0];
    WorldEntity* root = const_cast<WorldEntity*>(entity)->GetRootEntity();
    const SessionPlayer* player = Session::FindPlayerByEntityId(GetSessionPlayerTable(), root);
    // A player beyond the local records has none of its own: the default record answers.
    if (player == nullptr || player->GetPlayerId() >= static_cast<uint32_t>(kCount)) return &g_records[0];
    return &g_records[player->GetPlayerId()];
}

void PlayerThreatRecord::Init(PlayerThreatRecord* record, int32_t playerIndex) {
    // The index is written outside the lock, so this belongs in set-up, before other threads use
    // the record.
    record->playerIndex = playerIndex;
    Reset(record);
}

void PlayerThreatRecord::Reset(PlayerThreatRecord* record) {
    record->lock.LockExclusive();
    Clear(record);
    record->lock.UnlockExclusive();
}

bool PlayerThreatRecord::Read(PlayerThreatRecord* record, ThreatReading* out) {
    record->lock.LockShared();
    const bool valid = record->valid != 0;
    if (valid) {
        out->position = record->position;
        out->rotation = Quat::FromForward(record->direction);
    }
    record->lock.UnlockShared();
    return valid;
}

void PlayerThreatRecord::Update(PlayerThreatRecord* record) {
    // Suspending returns before valid is cleared, so readers keep getting the last result instead
    // of none.
    if (ThreatUpdateSuspended != 0) return;
    record->lock.LockExclusive();
    // From here a missing player or a walk without threats leaves the record invalid. Position and
    // direction may still hold old values, which Read does not hand out.
    record->valid = 0;
    WorldEntity* player = PlayerOf(record);
    WorldEntityManager* manager = GetWorldEntityManager();
    if (player == nullptr || manager == nullptr) return record->lock.UnlockExclusive();
    g_updates.fetch_add(1, std::memory_order_relaxed);
    const EntityHandle playerHandle = player->GetHandle();
    Vec4 sum{};
    bool found = false;
    // The record lock first, the world lock second; released the other way round.
    WalkEntityPool(&manager->entityPool, &manager->worldLock, 3, [&](WorldEntity* e) {
        if (e == player || IsSkipped(e, player)) return true;
        const KnowledgeEntryBase* k = KnowledgeOfPlayer(e, playerHandle);
        if (k == nullptr) return true;
        HandleAndTransform known;
        k->GetPosition(&known);
        const Vec4 p = known.transform.position;
        // Later threats do not change the position, so it depends on the order of the walk; only
        // the direction blends them all.
        if (!found) record->position = p;
        const Vec4 v = p - PositionOf(e);
        const float d = Length3(v);
        // An actor almost on the believed position has no usable offset, so it adds the default
        // direction at the near weight instead of dividing by nearly zero.
        const Vec4 u = d > ThreatTinyLength ? v * (1.0f / d) : kThreatDefaultDirection;
        sum = sum + u * Weight(d);
        found = true;
        return true;
    });
    if (found) {
        record->valid = 1;
        // Equal threats on opposite sides cancel: (1,0,0) + (-1,0,0) has length 0, and the default
        // direction then stands in.
        const float length = Length3(sum);
        record->direction =
            length > ThreatTinyLength ? Vec4{} - sum * (1.0f / length) : kThreatDefaultDirection;
        record->direction.w = 0.0f;
        g_valid.fetch_add(1, std::memory_order_relaxed);
    }
    record->lock.UnlockExclusive();
}

void InitPlayerThreatRecords() {
    ResetThreatRecordStats();  // a run counts its own updates
    for (int32_t i = 0; i < PlayerThreatRecord::kCount; ++i) PlayerThreatRecord::Init(&g_records[i], i);
}

void UpdatePlayerThreatRecords() {
    // Offline the one local player is player 0; a networked game has a record per player.
    const int32_t count = NetworkSessionFlag != 0 ? PlayerThreatRecord::kCount : 1;
    for (int32_t i = 0; i < count; ++i) PlayerThreatRecord::Update(&g_records[i]);
}

ThreatRecordStats GetThreatRecordStats() {
    return {g_updates.load(), g_valid.load()};
}

void ResetThreatRecordStats() {
    g_updates.store(0);
    g_valid.store(0);
}

const RunSummary::Registration kThreatSummary{"threat records", &DescribeThreats};
