// The world entity manager's walk of its entities, handed to the entity types before main.

#include "entities/base/world_walk_hook.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

uint32_t WalkWorld(WorldEntityVisit visit, void* context, std::source_location loc) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return 0;
    return WalkEntityPool(
        &manager->entityPool, &manager->worldLock, EntityFilter::Default,
        [&](WorldEntity* entity) { return visit(entity, context); }, loc);
}

[[maybe_unused]] const bool g_registered = SetWorldPoolWalker(&WalkWorld);

}  // namespace
