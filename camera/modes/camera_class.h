#pragma once

// What every camera class of the game shares: its factory (the block handed in, else
// zero-filled 32-byte aligned memory of the current heap; null when that fails), which gives
// the camera its class for the checked casts, and the kind a camera request names it by.

#include <cstring>
#include <new>

#include "engine/camera/camera_system.h"
#include "engine/memory/memory.h"

template <typename Camera>
void* BuildCameraOfClass(void* /*argument*/, void* place) {
    void* block = place;
    if (block == nullptr) {
        block = MemAllocAligned(sizeof(Camera), 32);
        if (block == nullptr) return nullptr;
    }
    std::memset(block, 0, sizeof(Camera));
    auto* camera = ::new (block) Camera();
    camera->typeRecord = TypeRegistry::RecordOf(Camera::Descriptor());
    return camera;
}

// The kind's name is hashed from `name`; its default parameters are `defaults` (`size` bytes).
inline CameraKindDescriptor MakeCameraKind(const char* name, uint64_t classTypeHash, const void* defaults,
                                           uint32_t size) {
    return CameraKindDescriptor{
        HashName64(std::string_view(name)), size, defaults, 0x20000000, 2, nullptr, classTypeHash};
}

// Registers the kind (its class's record filled in) and names the class for the run's summary.
inline bool RegisterCameraKind(CameraKindDescriptor* kind, ClassDescriptor* cameraClass,
                               const char* className) {
    // The record fills in once the registry is built; its address is fixed now.
    kind->typeRecord = &cameraClass->record;
    CameraSystem::NameCameraClass(kind->classTypeHash, className);
    return CameraKindRegistry::Register(kind);
}
