/*
 * Files a spawnable inventory class under WorldEntity, with the function that creates it in a
 * given place, and works out the room left in an item container.
 */
#include "engine/actors/inventory_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateInventoryEntity(void* /*argument*/, void* place) {
    return FactoryCreate<InventoryEntity>(place);
}

}  // namespace

int32_t ItemContainer::RemainingInCurrent(const ItemContainer* container) {
    const int32_t entry = container->currentEntry;
    // Guards the array read below; entries 0 to 7 are valid.
    if (entry < 0 || entry >= kEntryCount) return container->capacity;
    // Capacity 10 with 4 used leaves 6. The result is not clamped, so a used count above the
    // capacity gives a negative number.
    return container->capacity - container->usedCounts[entry];
}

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
