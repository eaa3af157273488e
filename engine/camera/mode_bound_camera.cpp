/*
 * Registers the camera class and builds its instances, in the caller's block or in a fresh
 * allocation, with the type record filled in.
 */
#include "engine/camera/mode_bound_camera.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/world/registered_class.h"

ClassDescriptor* ModeBoundCamera::Descriptor() {
    return FiledDescriptor<ModeBoundCamera, EngineCamera>({kTypeHash, EngineCamera::kTypeHash, &Create, 0});
}

// Runs Descriptor during static initialisation instead of waiting for the first Create or Cast.
static const ClassDescriptor* const kModeBoundCameraDescriptor = ModeBoundCamera::Descriptor();

void* ModeBoundCamera::Create(void*, void* place) {
    void* block = place != nullptr ? place : MemAllocAligned(sizeof(ModeBoundCamera), 32);
    if (block == nullptr) return nullptr;
    // The clearing has to come before construction: done afterwards it would wipe the virtual
    // table pointer and the members' initial values.
    std::memset(block, 0, sizeof(ModeBoundCamera));
    auto* camera = ::new (block) ModeBoundCamera();
    camera->typeRecord = TypeRegistry::RecordOf(Descriptor());
    return camera;
}

ModeBoundCamera* ModeBoundCamera::Cast(EngineCamera* camera) {
    return CastByClass<ModeBoundCamera>(camera, Descriptor());
}

bool ModeBoundCamera::IsBusy(const ModeBoundCamera* camera) {
    return camera->busy != 0;
}
