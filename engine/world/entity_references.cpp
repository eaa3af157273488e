/*
 * Counts the references held on each entity, keyed by KeyOfEntity under one lock. Only entities
 * with a positive count have an entry, so an absent entry means 0.
 */
#include "engine/world/entity_references.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/world/entity_key.h"

namespace {

std::mutex g_lock;
std::map<EntityKey, int32_t> g_counts;

}  // namespace

void EntityReferences::Add(const WorldEntity* entity) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    // A new entry starts at 0, so the first Add leaves it at 1.
    ++g_counts[KeyOfEntity(entity)];
}

void EntityReferences::Release(const WorldEntity* entity) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_counts.find(KeyOfEntity(entity));
    if (found == g_counts.end()) return;
    // Going from 2 to 1 keeps the entry; going from 1 to 0 erases it, and a further Release then
    // finds nothing.
    if (--found->second <= 0) g_counts.erase(found);
}

int32_t EntityReferences::Count(const WorldEntity* entity) {
    if (entity == nullptr) return 0;
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_counts.find(KeyOfEntity(entity));
    return found != g_counts.end() ? found->second : 0;
}

void EntityReferences::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_counts.clear();
}
