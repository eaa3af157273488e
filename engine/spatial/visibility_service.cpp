/*
 * Keeps the entities marked visible in one process-wide locked table and answers a test by
 * comparing pointers, so an entity is matched by address and never read here.
 */
#include "engine/spatial/visibility_service.h"

#include "engine/sync/locked_table.h"

namespace {

LockedTable<const WorldEntity*, VisibilityService::kCapacity> g_visible;

}  // namespace

bool VisibilityService::Test(const WorldEntity* entity, int32_t /*mode*/) {
    if (entity == nullptr) return false;
    return g_visible.Visit([entity](const WorldEntity* visible) { return visible == entity; });
}

bool VisibilityService::MarkVisible(const WorldEntity* entity) {
    return g_visible.Add(entity);
}

void VisibilityService::Reset() {
    g_visible.Clear();
}
