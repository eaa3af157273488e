#pragma once

// The limit camera: a camera that keeps a limit value, which scripts compare their own values
// with while it is a view's active camera.

#include <cstdint>

#include "engine/camera/camera_system.h"

class LimitCamera : public EngineCamera {
public:
    static constexpr uint64_t kTypeHash = 0xa45989005c60981a;
    static constexpr uint64_t kParentTypeHash = EngineCamera::kTypeHash;

    static ClassDescriptor* Descriptor();
    static LimitCamera* Cast(EngineCamera* camera);

    // The kind a camera request names the class by.
    static CameraKindDescriptor kind;

    float LimitValue() const override { return limit; }

    float limit;  // 0 until someone sets it: the factory zero-fills
};
