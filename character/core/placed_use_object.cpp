/*
 * Registers the placed object's type at start-up and ties its interactive object to the entity's
 * life: SpawnInit fills it in and makes it known, and the destructor withdraws it.
 */
#include "character/core/placed_use_object.h"

#include "engine/world/entity_targets.h"
#include "engine/world/world.h"

namespace {

void* MakePlacedUseObject(void*, void* place) {
    return FactoryCreate<PlacedUseObject>(place);
}

const bool kRegistered = [] {
    TypeRegistry::Register(&PlacedUseObject::descriptor, nullptr, PlacedUseObject::kTypeHash,
                           &MakePlacedUseObject, 0, kWorldEntityTypeHash);
    return true;
}();

}  // namespace

ClassDescriptor PlacedUseObject::descriptor{};

PlacedUseObject::~PlacedUseObject() {
    // Both registrations hold the address of a member, so they are withdrawn here, before the
    // member itself is destroyed.
    InteractiveEntity::Forget(&object);
    ObjectId::Forget(&object);
}

void PlacedUseObject::SpawnInit(SpawnResult* out, const SpawnParameterSet* /*params*/) {
    *out = SpawnResult{};
    // Kind, place and owner are set before registration, so the object is complete once others can
    // find it.
    object.kind = EngineObject::kPairKind;
    object.world = transform;
    object.position = transform.position;
    object.use.owner = GetHandle();
    InteractiveEntity::Register(&object);
    ObjectId::Make(&object);
}

PlacedUseObject* PlacedUseObject::Cast(WorldEntity* entity) {
    return dynamic_cast<PlacedUseObject*>(entity);
}

void PlacedUseObject::ApplyData(PlacedUseObject* placed, uint64_t kind, const PlacedObjectData& data) {
    placed->kind = kind;
    placed->object.use.useTime = data.useTime;
    placed->object.use.actionLimit = data.actionLimit;
    placed->object.use.flagByte = data.flags[0];
    // Shifted by one because the first flag went to the use: dataFlags[0] takes flags[1] and
    // dataFlags[3] takes flags[4].
    for (int32_t i = 0; i < 4; ++i) placed->dataFlags[i] = data.flags[i + 1];
}
