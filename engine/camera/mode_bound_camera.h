#pragma once

// The engine's mode-bound camera: the camera a view's control mode chooses. It is busy while
// it is still settling into the mode it was made for; a busy camera is not asked again.

#include <cstdint>

#include "engine/camera/camera_system.h"

class ModeBoundCamera : public EngineCamera {
public:
    static constexpr uint64_t kTypeHash = 0x3e9d1c0b5a7f4d21;
    static ClassDescriptor* Descriptor();
    // The registry's factory: the block handed in, else zero-filled 32-byte aligned memory.
    static void* Create(void* argument, void* place);
    // Null for null and for a camera of another class.
    static ModeBoundCamera* Cast(EngineCamera* camera);
    static bool IsBusy(const ModeBoundCamera* camera);

    uint8_t busy = 0;
};
