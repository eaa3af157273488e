/*
 * Fills restore requests with their defaults and turns a request into a live entity. SpawnAndTrack
 * hands the request to the spawn as its creation record, stamps the names on the new entity, notes
 * its handle and then copies the request's values into the restored state. A null request or a
 * failed spawn returns before anything is tracked or taken from the marked set.
 */
#include "options/restore_request.h"

#include "engine/world/marked_entity_set.h"
#include "engine/world/world.h"
#include "options/restored_character.h"
#include "options/spawn_and_track.h"

void RestoreRequest::Init(RestoreRequest* request) {
    request->source = EntityHandle{};
    request->physicsDefinition = nullptr;
    request->service6Key = 0;
    request->definitionId = 0;
    request->secondStageWord = 0;
    request->secondStageFlag = 0;
    request->successorFlag = 1;
    request->physicsStateFlag = 1;
    request->groundDropFlag = 1;
    request->spawnWord = -1;
    TargetEvalRecord::Init(&request->body);
    request->inMarkedSet = 0;
}

void RestoreRequest::InitDefault(RestoreRequest* request) {
    Init(request);
    // Init has just set this to 1, so the clearing must come after it.
    request->successorFlag = 0;
    request->inMarkedSet = 0;
}

WorldEntity* SpawnAndTrack(const RestoreRequest* request, uint64_t nameHash, uint64_t nameKey,
                           uint64_t scriptId) {
    if (request == nullptr) return nullptr;
    SpawnParams params;
    SpawnParams::ConstructAt(&params, RestoredCharacter::kTypeHash, nullptr,
                             TargetEvalRecord::GetTransform(&request->body));
    SpawnParams::Init(&params, 0);
    // The request's values go in after both set-up calls, so neither can overwrite them.
    params.definitionId = request->definitionId;
    params.creationRecord = request;
    params.parameters.name = nameHash;
    params.parameters.secondName = nameKey;
    params.parameters.scriptId = scriptId;
    WorldEntity* entity = SpawnEntity(&params, nullptr);
    if (entity == nullptr) return nullptr;
    entity->nameHash = nameHash;
    entity->scriptId = scriptId;
    NoteTrackedSpawn(entity);
    // Without a registered lookup the state is null; the entity is still returned, but takes none
    // of the request's values.
    if (RestoredCharacterState* state = RestoredCharacter::StateOf(entity))
        RestoredCharacterState::TakeRequest(state, request);
    if (request->inMarkedSet == 0) MarkedEntitySet::Remove(EntityHandle::FromEntity(entity));
    return entity;
}
