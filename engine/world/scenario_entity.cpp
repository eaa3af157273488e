/*
 * Stores the scenario entity's handle under a mutex and derives the scenario's key from it.
 */
#include "engine/world/scenario_entity.h"

#include <mutex>

namespace {

std::mutex g_mutex;
EntityHandle g_scenario;

}  // namespace

EntityHandle GetScenarioEntity() {
    const std::lock_guard hold(g_mutex);
    return g_scenario;
}

void SetScenarioEntity(const EntityHandle& handle) {
    const std::lock_guard hold(g_mutex);
    g_scenario = handle;
}

uint64_t ScenarioDefinitionKey() {
    // Works on a copy of the handle, so the mutex is already released when it is resolved.
    const WorldEntity* entity = GetScenarioEntity().Resolve();
    return entity != nullptr && entity->definition != nullptr ? entity->definition->definitionId : 0;
}
