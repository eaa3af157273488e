/*
 * Creates and frees pose bindings with the engine's memory calls, and registers both operations
 * with the door code as untyped callbacks during static initialisation.
 */
#include "animation/pose_binding.h"

#include <new>

#include "engine/memory/memory.h"
#include "entities/types/door/door_hooks.h"

namespace {

void* CreateForDoor(WorldEntity* entity, uint64_t* block) {
    return PoseBinding::Create(entity, block);
}

void ReleaseForDoor(void* binding) {
    PoseBinding::Release(static_cast<PoseBinding*>(binding));
}

const bool kPoseBindingDoorHooks = RegisterPoseBindingDoorHooks(&CreateForDoor, &ReleaseForDoor);

}  // namespace

PoseBinding* PoseBinding::Create(WorldEntity* entity, uint64_t* block) {
    void* memory = MemAlloc(sizeof(PoseBinding));
    if (memory == nullptr) return nullptr;
    return new (memory) PoseBinding{block, EntityHandle::FromEntity(entity), 0};
}

void PoseBinding::Release(PoseBinding* binding) {
    // The size must match what Create asked for. The pose block is only pointed to, so it is not
    // freed here.
    if (binding != nullptr) MemFree(binding, sizeof(PoseBinding));
}
