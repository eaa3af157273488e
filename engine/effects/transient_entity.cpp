/*
 * Describes the transient class to the type registry and records activation requests, overwriting
 * the last one and counting them all, so a repeat with equal values still shows in the count.
 */
#include "engine/effects/transient_entity.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

TransientEntity::TransientEntity() {
    // A derived class's constructor runs after this one and can put its own record in place.
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* TransientEntity::Descriptor() {
    // Abstract: only its classes are spawned.
    return FiledDescriptor<TransientEntity, WorldEntity>({kTypeHash, kWorldEntityTypeHash, nullptr, 0});
}

TransientEntity* TransientEntity::Cast(WorldEntity* entity) {
    return CastByClass<TransientEntity>(entity, Descriptor());
}

void TransientEntity::RequestActivation(const ActivationRequest& request) {
    activation = request;
    ++activationRequests;
}
