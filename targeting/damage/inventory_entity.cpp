/*
 * Finds an inventory entity by script id in a walk over the world's entities, with IdSearch
 * carrying the question and the answer through the callback.
 */
#include "targeting/damage/inventory_entity.h"

#include "engine/world/world.h"

namespace {

struct IdSearch {
    uint64_t scriptId;
    const WorldEntity* self;
    InventoryEntity* found;
};

bool VisitForId(WorldEntity* entity, void* context) {
    auto* search = static_cast<IdSearch*>(context);
    if (entity == search->self || entity->scriptId != search->scriptId) return true;
    // A match that fails the cast does not end the search, so another entity sharing the id can
    // still be found.
    search->found = InventoryEntity::Cast(entity);
    return search->found == nullptr;
}

}  // namespace

InventoryEntity* FindInventoryEntityById(uint64_t scriptId, const WorldEntity* self) {
    if (scriptId == 0) return nullptr;
    IdSearch search{scriptId, self, nullptr};
    ForEachEntity(&VisitForId, &search);
    return search.found;
}
