/*
 * Counts refresh calls per entity id in a process-wide map guarded by one mutex; the count lasts
 * as long as the process and belongs to the id, not to the entity's address.
 */
#include "entities/preset_visual.h"

#include <map>
#include <mutex>

#include "engine/world/entity.h"

namespace {

// The engine's preset sub-objects, by entity id.
struct Refreshes {
    std::mutex mutex;
    std::map<int32_t, int32_t> byEntity;
};

Refreshes& TheRefreshes() {
    static Refreshes refreshes;
    return refreshes;
}

}  // namespace

bool RefreshPresetVisual(WorldEntity* character, uint64_t) {
    if (character == nullptr) return false;
    Refreshes& refreshes = TheRefreshes();
    std::lock_guard<std::mutex> hold(refreshes.mutex);
    // A missing entry starts at 0, so the first refresh leaves 1.
    refreshes.byEntity[character->id]++;
    return false;
}

int32_t PresetRefreshCount(const WorldEntity* character) {
    if (character == nullptr) return 0;
    Refreshes& refreshes = TheRefreshes();
    std::lock_guard<std::mutex> hold(refreshes.mutex);
    // Unlike operator[], find adds no entry for an entity that was never refreshed.
    const auto it = refreshes.byEntity.find(character->id);
    return it != refreshes.byEntity.end() ? it->second : 0;
}
