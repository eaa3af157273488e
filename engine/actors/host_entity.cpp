/*
 * Builds a host entity's clip request and two members in their starting state, and files its class
 * under WorldEntity so that Cast can test entities against the same descriptor.
 */
#include "engine/actors/host_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

HostEntity::HostEntity() {
    // Runs after the base constructor, so this class's record replaces whatever that one set.
    typeRecord = TypeRegistry::RecordOf(Descriptor());
    AnimPlayRequest::Init(&request, 0, 0);
    HostMemberA::Construct(&memberA);
    HostMemberB::Construct(&memberB);
}

ClassDescriptor* HostEntity::Descriptor() {
    // Abstract: only its classes are spawned.
    return FiledDescriptor<HostEntity, WorldEntity>({kTypeHash, kWorldEntityTypeHash, nullptr, 0});
}

HostEntity* HostEntity::Cast(WorldEntity* entity) {
    return CastByClass<HostEntity>(entity, Descriptor());
}
