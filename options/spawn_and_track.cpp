/*
 * Spawns an entity from a description and remembers the newest handle. The overload that takes a
 * RestoreRequest reports through NoteTrackedSpawn as well, so both share one last handle, guarded
 * by one mutex.
 */
#include "options/spawn_and_track.h"

#include <mutex>

#include "engine/world/world.h"
#include "options/target_eval_record.h"

namespace {

std::mutex trackedMutex;
EntityHandle lastTracked;

}  // namespace

WorldEntity* SpawnAndTrack(const TargetEvalRecord* description, uint64_t nameHash, uint64_t typeKey,
                           uint64_t scriptId, const SpawnParameterSet* parameters) {
    if (description == nullptr) return nullptr;
    SpawnParams params;
    SpawnParams::ConstructAt(&params, typeKey, nullptr, TargetEvalRecord::GetTransform(description));
    SpawnParams::Init(&params, 0);
    if (parameters != nullptr) {
        params.parameters = *parameters;
        // The assignment above also copied the caller's transform pointer; this turns it back to
        // the transform built here from the description.
        params.parameters.spawnTransform = &params.transform;
    }
    WorldEntity* entity = SpawnEntity(&params, nullptr);
    if (entity == nullptr) return nullptr;
    entity->nameHash = nameHash;
    entity->scriptId = scriptId;
    NoteTrackedSpawn(entity);
    return entity;
}

void NoteTrackedSpawn(const WorldEntity* entity) {
    std::lock_guard hold(trackedMutex);
    EntityHandle::FromEntity(&lastTracked, entity);
}

EntityHandle LastTrackedSpawn() {
    std::lock_guard hold(trackedMutex);
    // The copy is made before the lock is released, so a concurrent spawn can't change it halfway.
    return lastTracked;
}

void ResetTrackedSpawns() {
    std::lock_guard hold(trackedMutex);
    lastTracked.Clear();
}
