/*
 * Files one settings record per entity in a fixed array and hands out the index as its id. Entries
 * are only appended or overwritten in place, so an id keeps its meaning until Reset.
 */
#include "engine/actors/actor_settings.h"

#include <mutex>

namespace {

struct Entry {
    EntityHandle owner;
    ActorSettingsRecord record;
};

// Records are filed at set-up and read by the frame's jobs; a filed record keeps its place.
std::mutex g_lock;
Entry g_entries[ActorSettings::kCapacity];
int32_t g_count = 0;

}  // namespace

namespace ActorSettings {

bool Set(const WorldEntity* entity, const ActorSettingsRecord& record) {
    if (entity == nullptr) return false;
    const EntityHandle owner = entity->GetHandle();
    const std::lock_guard hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i) {
        // An entity already filed is replaced here, before the capacity test, so replacing works
        // even when the table is full.
        if (g_entries[i].owner != owner) continue;
        g_entries[i].record = record;
        return true;
    }
    if (g_count == kCapacity) return false;
    g_entries[g_count++] = {owner, record};
    return true;
}

int32_t Find(const WorldEntity* entity) {
    if (entity == nullptr) return kNone;
    const EntityHandle owner = entity->GetHandle();
    const std::lock_guard hold(g_lock);
    for (int32_t i = 0; i < g_count; ++i)
        if (g_entries[i].owner == owner) return i;
    return kNone;
}

// The pointer leads into the static array, so a later Set for the same entity shows through it.
// Negative ids, kNone among them, and ids at or past the count give null.
const ActorSettingsRecord* Get(int32_t id) {
    const std::lock_guard hold(g_lock);
    return id >= 0 && id < g_count ? &g_entries[id].record : nullptr;
}

void Reset() {
    const std::lock_guard hold(g_lock);
    g_count = 0;
}

}  // namespace ActorSettings
