#include "engine/world/entity_references.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

using Key = std::pair<const HandleSlot*, int32_t>;

std::mutex g_lock;
std::map<Key, int32_t> g_counts;

Key KeyOf(const WorldEntity* entity) {
    const EntityHandle handle = entity->GetHandle();
    return Key{handle.slot, handle.id};
}

}  // namespace

void EntityReferences::Add(const WorldEntity* entity) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    ++g_counts[KeyOf(entity)];
}

void EntityReferences::Release(const WorldEntity* entity) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_counts.find(KeyOf(entity));
    if (found == g_counts.end()) return;
    if (--found->second <= 0) g_counts.erase(found);
}

int32_t EntityReferences::Count(const WorldEntity* entity) {
    if (entity == nullptr) return 0;
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_counts.find(KeyOf(entity));
    return found != g_counts.end() ? found->second : 0;
}

void EntityReferences::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_counts.clear();
}
