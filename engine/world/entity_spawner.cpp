/*
 * Spawns entities from templates and keeps a ring of the latest hit reports. Spawn builds its
 * parameters from the template's type hash, then sets owner and name hash only once an entity
 * exists. Get yields null while switched off, so callers test it before handing the spawner to
 * ReportHit or LatestReport, which dereference it unchecked.
 */
#include "engine/world/entity_spawner.h"

#include "engine/core/name_hash.h"
#include "engine/world/world.h"

namespace EntitySpawner {

WorldEntity* Spawn(const EntityHandle& owner, const EntityTemplate* entityTemplate, uint64_t /*attachPoint*/,
                   const char* name, int32_t /*flags*/) {
    if (entityTemplate == nullptr) return nullptr;
    SpawnParams params;
    SpawnParams::Construct(&params, entityTemplate->typeHash, 0, nullptr, nullptr);
    SpawnParams::Init(&params, 0);
    WorldEntity* entity = SpawnEntity(&params, nullptr);
    if (entity == nullptr) return nullptr;
    entity->owner = owner.Resolve();
    if (name != nullptr) entity->nameHash = HashName64(name);
    return entity;
}

namespace {
Spawner g_spawner;
bool g_enabled = true;
}  // namespace

Spawner* Get() {
    return g_enabled ? &g_spawner : nullptr;
}

void SetEnabled(bool enabled) {
    g_enabled = enabled;
}

void ReportHit(Spawner* spawner, uint64_t cause, bool awarded, bool responded, bool downed, int32_t zero,
               bool exposed, int32_t one, const float cell[2], int32_t amount, uint64_t surfaceKey,
               uint64_t scriptId) {
    // The running total picks the slot: with 64 reports given, the next lands in slot 0 over the
    // oldest, and LatestReport finds it at (65 - 1) % 64 = 0.
    HitReport& report = spawner->reports[spawner->reportCount % Spawner::kReportCapacity];
    report = HitReport{cause, awarded, responded, downed, zero,       exposed,
                       one,   cell[0], cell[1],   amount, surfaceKey, scriptId};
    ++spawner->reportCount;
}

const HitReport* LatestReport(const Spawner* spawner) {
    if (spawner->reportCount == 0) return nullptr;
    return &spawner->reports[(spawner->reportCount - 1) % Spawner::kReportCapacity];
}

void Reset() {
    g_spawner = Spawner{};
    g_enabled = true;
}

}  // namespace EntitySpawner
