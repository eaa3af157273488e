#include "targeting/damage/inventory_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateInventoryEntity(void* /*argument*/, void* place) {
    return FactoryCreate<InventoryEntity>(place);
}

struct IdSearch {
    uint64_t scriptId;
    const WorldEntity* self;
    InventoryEntity* found;
};

bool VisitForId(WorldEntity* entity, void* context) {
    auto* search = static_cast<IdSearch*>(context);
    if (entity == search->self || entity->scriptId != search->scriptId) return true;
    search->found = InventoryEntity::Cast(entity);
    return search->found == nullptr;
}

}  // namespace

InventoryEntity::InventoryEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* InventoryEntity::Descriptor() {
    return FiledDescriptor<InventoryEntity, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, CreateInventoryEntity, sizeof(InventoryEntity)});
}

InventoryEntity* InventoryEntity::Cast(WorldEntity* entity) {
    return CastByClass<InventoryEntity>(entity, Descriptor());
}

InventoryEntity* FindInventoryEntityById(uint64_t scriptId, const WorldEntity* self) {
    if (scriptId == 0) return nullptr;
    IdSearch search{scriptId, self, nullptr};
    ForEachEntity(&VisitForId, &search);
    return search.found;
}
