/*
 * Ties the class to the engine's type registry: Descriptor files it with its hash, parent, factory
 * and size, the constructor takes its type record from there, and Cast tests entities against the
 * same descriptor.
 */
#include "engine/effects/aligned_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

namespace {

void* CreateAligned(void* /*argument*/, void* place) {
    return FactoryCreate<AlignedEntity>(place);
}

}  // namespace

AlignedEntity::AlignedEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* AlignedEntity::Descriptor() {
    return FiledDescriptor<AlignedEntity, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, CreateAligned, sizeof(AlignedEntity)});
}

AlignedEntity* AlignedEntity::Cast(WorldEntity* entity) {
    return CastByClass<AlignedEntity>(entity, Descriptor());
}
