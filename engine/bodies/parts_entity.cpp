/*
 * Implements the spawn, message and list handling that entities made of physics parts share on top
 * of WorldEntity. An entity is in at most one list through its list pointer, which RegisterInList
 * keeps current and the destructor uses to leave.
 */
#include "engine/bodies/parts_entity.h"

#include "engine/world/messages.h"
#include "engine/world/registered_class.h"
#include "engine/world/world.h"

PartsEntity::PartsEntity() {
    typeRecord = TypeRegistry::RecordOf(Descriptor());
}

PartsEntity::~PartsEntity() {
    WorldEntityList::Leave(list, this);
}

ClassDescriptor* PartsEntity::Descriptor() {
    // Abstract: only its classes are spawned.
    return FiledDescriptor<PartsEntity, WorldEntity>({kTypeHash, kWorldEntityTypeHash, nullptr, 0});
}

PartsEntity* PartsEntity::Cast(WorldEntity* entity) {
    return CastByClass<PartsEntity>(entity, Descriptor());
}

void PartsEntity::SpawnInit(SpawnResult* out, const SpawnParameterSet* params) {
    WorldEntity::SpawnInit(out, params);
    // A code of 1 or more means the base refused the spawn, so the spawn fields stay untouched.
    if (out->code >= 1) return;
    spawnTransform =
        params != nullptr && params->spawnTransform != nullptr ? *params->spawnTransform : transform;
    spawnPointKey = SpawnParameterSet::GetU64(params, kPointKeyKey, 0);
}

void PartsEntity::HandleMessage(NamedMessage* message) {
    ++messagesTaken;
    lastMessage = message->id;
    WorldEntity::HandleMessage(message);
}

void PartsEntity::RegisterInList(WorldEntityList* given, int32_t /*zero*/) {
    if (given == list) return;
    WorldEntityList::Leave(list, this);
    // The old list has already been left, so a failed join leaves the entity in none.
    list = WorldEntityList::Join(given, this) ? given : nullptr;
}

namespace Entity {

void ResetParts(WorldEntity* entity) {
    BodyPartList* parts = entity != nullptr ? entity->physicsParts : nullptr;
    for (int32_t i = 0; parts != nullptr && i < parts->count; ++i) BodyPartList::ResetPart(parts, i);
}

}  // namespace Entity
