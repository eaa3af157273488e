/*
 * Copies a record's spawn values into a description, then spawns an object that keeps the
 * description and can be found by an object id.
 */
#include "character/class/typed_objects.h"

#include <cstring>

#include "engine/core/services.h"
#include "engine/spatial/simulation.h"
#include "engine/world/entity_targets.h"
#include "engine/world/world.h"

void TakeSpawnOptions(TypedObjectDescription* description, const TypedObjectRecord& record) {
    std::memcpy(description->values, record.values, sizeof description->values);
    // The record holds this byte at offset 25 and the other four from 36; the description has all
    // five in a row.
    description->options[0] = record.firstOption;
    std::memcpy(description->options + 1, record.options, sizeof record.options);
}

TypedObjectEntity* SpawnTypedObject(const TypedObjectDescription& description) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, TypedObjectEntity::kTypeHash, ServiceLocator::Get(kStageWorldServiceId),
                             description.transform);
    SpawnParams::Init(&params);
    auto* object = TypedObjectEntity::Cast(SpawnEntity(&params));
    if (object == nullptr) return nullptr;
    object->description = description;
    object->object.kind = EngineObject::kWorldKind;
    object->object.position = description.transform.position;
    // Makes the object resolvable by id, so that characters can target it.
    ObjectId::Make(&object->object);
    return object;
}
