/*
 * Keeps three separate tables under one lock: hit states, exempt entities and entities filed by
 * name. The first two are keyed by what KeyOfEntity makes of the entity; a null entity is ignored
 * on writes and reads as state 0 or not exempt. The name table stores handles instead of pointers,
 * so whether the entity still exists is decided at each look-up.
 */
#include "engine/world/entity_marks.h"

#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "engine/world/entity_key.h"

namespace {

std::mutex g_lock;
std::map<EntityKey, int32_t> g_hitStates;
std::set<EntityKey> g_exempt;
std::map<uint64_t, EntityHandle> g_names;

}  // namespace

int32_t HitStates::Of(const WorldEntity* entity) {
    if (entity == nullptr) return 0;
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_hitStates.find(KeyOfEntity(entity));
    // An entity never set reads the same as one set to 0.
    return found != g_hitStates.end() ? found->second : 0;
}

void HitStates::Set(const WorldEntity* entity, int32_t state) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    g_hitStates[KeyOfEntity(entity)] = state;
}

void HitStates::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_hitStates.clear();
}

void ReactionExemptions::Add(const WorldEntity* entity) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    g_exempt.insert(KeyOfEntity(entity));
}

void ReactionExemptions::Remove(const WorldEntity* entity) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    g_exempt.erase(KeyOfEntity(entity));
}

bool ReactionExemptions::Contains(const WorldEntity* entity) {
    if (entity == nullptr) return false;
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_exempt.count(KeyOfEntity(entity)) != 0;
}

void ReactionExemptions::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_exempt.clear();
}

WorldEntity* FixedNames::Find(uint64_t name) {
    // The handle is copied out in the inner scope so that Resolve runs with g_lock already
    // released.
    EntityHandle handle;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        const auto found = g_names.find(name);
        if (found == g_names.end()) return nullptr;
        handle = found->second;
    }
    return handle.Resolve();
}

void FixedNames::File(uint64_t name, const WorldEntity* entity) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // Filing a name again replaces the entity it stood for.
    g_names[name] = EntityHandle::FromEntity(entity);
}

void FixedNames::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_names.clear();
}
