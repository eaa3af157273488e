/*
 * Enters a class in the registry during static initialisation and gives its objects their type
 * record, checked casts, spawn step and removal. The constructor body runs after the base
 * constructor, so the type record it sets is the one the object keeps.
 */
#include "entities/base/registered_object.h"

#include "engine/world/world.h"
#include "entities/base/class_registry.h"

ClassDescriptor RegisteredObject::descriptor{};

namespace {

const bool kRegisteredObjectRegistered =
    RegisterClass<RegisteredObject>(0x275e8941632a9afa, kWorldEntityTypeHash, 0x10000, AbstractFactory);

}  // namespace

RegisteredObject::RegisteredObject() {
    typeRecord = ClassRecord<RegisteredObject>();
}

RegisteredObject* RegisteredObject::Cast(WorldEntity* object) {
    return CheckedCast<RegisteredObject>(object);
}
RegisteredObject* RegisteredObject::CastAny(void* object) {
    return CheckedCastAny<RegisteredObject>(object);
}

void RegisteredObject::SpawnInit(SpawnResult* out, const SpawnParameterSet* record) {
    WorldEntity::SpawnInit(out, record);
    // The base step runs even without a record, and its result code is then replaced.
    if (record == nullptr) out->code = kMissingSpawnRecordCode;
}

void RegisteredObject::Finish(RegisteredObject* object) {
    if (object != nullptr) Entity::RequestRemoval(object);
}

void RegisteredObject::Remove() {
    WorldEntity::Remove();
}
