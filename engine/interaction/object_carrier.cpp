/*
 * Describes, creates and fills the carrier entity: spawning stores the data word, and a separate
 * Attach call then records the owner and the object as handles.
 */
#include "engine/interaction/object_carrier.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

// Runs Descriptor() during static initialization, so the class is described without waiting for a
// first cast.
static const ClassDescriptor* const kObjectCarrierDescriptor = ObjectCarrier::Descriptor();

ObjectCarrier::ObjectCarrier() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

ClassDescriptor* ObjectCarrier::Descriptor() {
    return FiledDescriptor<ObjectCarrier, WorldEntity>(
        {kTypeHash, kWorldEntityTypeHash, &ObjectCarrier::Create, sizeof(ObjectCarrier)});
}

ObjectCarrier* ObjectCarrier::Cast(WorldEntity* entity) {
    return CastByClass<ObjectCarrier>(entity, Descriptor());
}

void* ObjectCarrier::Create(void* /*context*/, void* memory) {
    return FactoryCreate<ObjectCarrier>(memory);
}

void ObjectCarrier::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    WorldEntity::SpawnInit(out, params);
    if (out->code >= 1) return;
    // Without the parameter the word is 0, the same as a spawn that passed 0.
    spawnData = SpawnParameterSet::GetU64(params, kSpawnDataKey, 0);
}

bool ObjectCarrier::Attach(ObjectCarrier* carrier, const EntityHandle& owner, const EntityHandle& object) {
    if (carrier == nullptr) return false;
    // A second Attach overwrites both handles, so a carrier knows one object at a time.
    carrier->owner = owner;
    carrier->object = object;
    return true;
}
