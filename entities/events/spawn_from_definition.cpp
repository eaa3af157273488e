/*
 * Turns a spawn request into a world entity: the definition is looked up by id, spawn parameters
 * are filled from it and the request, then the entity is spawned. Both entry points meet in
 * SpawnFromHeldDefinition, and its outcomes leave through Finish, which sets handle and status
 * together.
 */
#include "entities/events/spawn_from_definition.h"

#include "engine/world/world.h"

namespace {

EntityHandle* Finish(EntityHandle* out, int32_t* status, int32_t code, const WorldEntity* entity) {
    *out = entity != nullptr ? EntityHandle::FromEntity(entity) : EntityHandle{};
    if (status != nullptr) *status = code;
    return out;
}

}  // namespace

// The 16-byte value rides along unread: the spawned entity reads what it needs from the request.
EntityHandle* SpawnFromDefinition(EntityHandle* out, const SpawnFromDefinitionRequest* request,
                                  int32_t* status, const uint8_t*) {
    // A failed lookup is not checked here; the callee turns null into kNoSuchDefinition.
    const auto* definition = static_cast<const SpawnDefinition*>(NameRegistry::Get(request->definitionId));
    return SpawnFromHeldDefinition(out, definition, request, status, EntityHandle{});
}

EntityHandle* SpawnFromHeldDefinition(EntityHandle* out, const SpawnDefinition* definition,
                                      const SpawnFromDefinitionRequest* request, int32_t* status,
                                      const EntityHandle& carrier) {
    if (definition == nullptr) return Finish(out, status, kNoSuchDefinition, nullptr);
    SpawnParams params;
    SpawnParams::ConstructAt(&params, definition->typeHash, request->world, request->transform);
    params.definitionId = request->definitionId;
    params.spawnVariant = static_cast<uint32_t>(request->mode);
    // Keeps the pointer, not a copy, so the request must outlive the SpawnEntity call.
    params.creationRecord = request;
    SpawnParams::Init(&params, 0);
    // An empty carrier, as SpawnFromDefinition passes, adds no carrier parameter.
    if (carrier.IsSet())
        SpawnParameterSet::Set(&params.parameters, kSpawnCarrierKey, TypedValue::MakeHandle(carrier));
    WorldEntity* entity = SpawnEntity(&params, nullptr);
    return Finish(out, status, entity != nullptr ? kSpawnedFromDefinition : kDefinitionSpawnFailed, entity);
}
