/*
 * Keeps a definition key and a controller handle per entity in one mutex-guarded map keyed by
 * address. Setting either one creates the entry with the other at its default, and getters add
 * nothing. Forget must run before another entity takes the address.
 */
#include "engine/world/entity_links.h"

#include <mutex>
#include <unordered_map>

const ClassDescriptor* ControllerEntityClass = nullptr;

namespace {

struct Links {
    uint64_t definitionKey = 0;
    EntityHandle controller;
};

struct LinkTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Links> links;
};

// The first call may come from several threads at once: a function-local static is initialised
// exactly once, so T() can be called before the lock is held.
LinkTable& T() {
    static LinkTable* table = new LinkTable();
    return *table;
}

}  // namespace

namespace EntityLinks {

void SetDefinitionKey(const WorldEntity* entity, uint64_t key) {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().links[entity].definitionKey = key;
}

uint64_t GetDefinitionKey(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(T().mutex);
    const auto found = T().links.find(entity);
    return found != T().links.end() ? found->second.definitionKey : 0;
}

void SetController(const WorldEntity* entity, const EntityHandle& controller) {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().links[entity].controller = controller;
}

EntityHandle GetController(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(T().mutex);
    const auto found = T().links.find(entity);
    // The handle comes back as it was filed, with no check here that the controller still exists.
    return found != T().links.end() ? found->second.controller : EntityHandle{};
}

void Forget(const WorldEntity* entity) {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().links.erase(entity);
}

void Reset() {
    std::lock_guard<std::mutex> hold(T().mutex);
    T().links.clear();
}

}  // namespace EntityLinks
