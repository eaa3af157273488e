#include "targeting/damage/inventory_entity.h"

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
    static ClassDescriptor descriptor{};
    static const bool registered = [] {
        WorldEntity::Descriptor();
        TypeRegistry::Register(&descriptor, nullptr, kTypeHash, CreateInventoryEntity,
                               sizeof(InventoryEntity), kWorldEntityTypeHash);
        return true;
    }();
    (void)registered;
    return &descriptor;
}

InventoryEntity* InventoryEntity::Cast(WorldEntity* entity) {
    if (entity == nullptr || !IsOfClass(entity->typeRecord, Descriptor())) return nullptr;
    return static_cast<InventoryEntity*>(entity);
}

InventoryEntity* FindInventoryEntityById(uint64_t scriptId, const WorldEntity* self) {
    if (scriptId == 0) return nullptr;
    IdSearch search{scriptId, self, nullptr};
    ForEachEntity(&VisitForId, &search);
    return search.found;
}
