/*
 * Keeps one spawn description per entity id in a mutex-guarded map. Setting creates or overwrites
 * the entry, and getting hands out a pointer into it that is used after the lock is gone. A reset
 * destroys the entries, so no pointer obtained earlier may be used after it.
 */
#include "engine/world/spawn_description.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Descriptions {
    std::mutex lock;
    // Node-based: a description handed out stays where it is while others are added.
    std::unordered_map<int64_t, SpawnDescription> byId;
};

Descriptions& All() {
    static Descriptions* const descriptions = new Descriptions;
    return *descriptions;
}

}  // namespace

namespace Entity {

const SpawnDescription* GetSpawnDescription(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    Descriptions& all = All();
    const std::lock_guard hold(all.lock);
    const auto found = all.byId.find(entity->id);
    return found != all.byId.end() ? &found->second : nullptr;
}

void SetSpawnSettings(const WorldEntity* entity, const SpawnSettingsRecord& settings) {
    if (entity == nullptr) return;
    Descriptions& all = All();
    const std::lock_guard hold(all.lock);
    // The subscript makes a default description on first use; a later call for the same id
    // overwrites it in place.
    all.byId[entity->id].settings = settings;
}

void ResetSpawnDescriptions() {
    Descriptions& all = All();
    const std::lock_guard hold(all.lock);
    all.byId.clear();
}

}  // namespace Entity
