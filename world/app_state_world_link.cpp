// The world's walk over its pool for service 0's name lookups, registered before main.

#include "entities/appstate/app_state_links.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

void WalkPool(WorldEntityVisitor visit, void* context, std::source_location loc) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    WalkEntityPool(
        &manager->entityPool, &manager->worldLock, EntityFilter::Default,
        [&](WorldEntity* entity) { return visit(entity, context); }, loc);
}

[[maybe_unused]] const bool g_registered = SetWorldPoolWalker(&WalkPool);

}  // namespace
