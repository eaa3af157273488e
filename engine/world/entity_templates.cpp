/*
 * Keeps registered templates in a list searched by id, and spawns an entity of a template's class
 * for an owner. ReleaseEntity is the way back: it counts the call and requests removal from the
 * world. The mutex guards only the list; the release count is atomic.
 */
#include "engine/world/entity_templates.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "engine/core/name_hash.h"
#include "engine/world/world.h"

namespace {

std::mutex g_mutex;
std::vector<const EntityTemplate*> g_templates;
std::atomic<int32_t> g_released{0};

}  // namespace

namespace Service23 {

void RegisterTemplate(const EntityTemplate* entityTemplate) {
    std::lock_guard hold(g_mutex);
    g_templates.push_back(entityTemplate);
}

const EntityTemplate* FindTemplate(uint64_t id) {
    std::lock_guard hold(g_mutex);
    // Searched in registration order, so the earliest template wins when two share an id.
    for (const EntityTemplate* entry : g_templates)
        if (entry->id == id) return entry;
    return nullptr;
}

void ReleaseEntity(WorldEntity* entity) {
    if (entity == nullptr) return;
    g_released.fetch_add(1, std::memory_order_relaxed);
    Entity::RequestRemoval(entity);
}

int32_t ReleasedCount() {
    return g_released.load(std::memory_order_relaxed);
}

void Reset() {
    std::lock_guard hold(g_mutex);
    g_templates.clear();
    g_released.store(0, std::memory_order_relaxed);
}

}  // namespace Service23

namespace EntitySpawner {

WorldEntity* Spawn(const EntityHandle& owner, const EntityTemplate* entityTemplate, uint64_t /*attachPoint*/,
                   const char* name, int32_t /*flags*/) {
    if (entityTemplate == nullptr) return nullptr;
    SpawnParams params;
    SpawnParams::Construct(&params, entityTemplate->typeHash, 0, nullptr, nullptr);
    SpawnParams::Init(&params, 0);
    WorldEntity* entity = SpawnEntity(&params, nullptr);
    if (entity == nullptr) return nullptr;
    // Owner and name are set only after SpawnEntity returns, so code that runs during the spawn
    // cannot see them yet. An owner handle that resolves to null still yields an entity, just one
    // without an owner.
    entity->owner = owner.Resolve();
    // Without a name the entity keeps whatever hash the spawn left.
    if (name != nullptr) entity->nameHash = HashName64(name);
    return entity;
}

}  // namespace EntitySpawner
