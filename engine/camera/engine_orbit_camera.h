#pragma once

// The engine's orbit camera: it circles the followed entity at a fixed distance and height,
// looking at it, and keeps five shape queries for the game's orbit classes to use.

#include <cstdint>

#include "engine/camera/camera_system.h"
#include "engine/spatial/shape_query.h"

class EngineOrbitCamera : public EngineCamera {
public:
    static constexpr uint64_t kTypeHash = 0xa2f09a09bdd09dc0;
    static constexpr int32_t kQueryCount = 5;
    // Where the orbit sits from the followed entity, in its own frame, and the point it looks at.
    static constexpr Vec4 kOrbitOffset{0.0f, 2.0f, -4.0f, 0.0f};
    static constexpr Vec4 kLookOffset{0.0f, 1.5f, 0.0f, 0.0f};

    static ClassDescriptor* Descriptor();

    EngineOrbitCamera();
    // The five queries are destroyed before the camera base.
    ~EngineOrbitCamera() override;

    // The base's activation; the orbit follows the parameters' target.
    CameraActivation* Activate(CameraActivation* result, const CameraStartParams* params) override;
    // Whether the camera serves the view and its followed entity is there to orbit.
    uint8_t Query(uint64_t view, uint64_t a, uint64_t b) override;
    // Behind and above the followed entity, looking at it; the frame's view without one.
    CameraView* Evaluate(CameraView* out, const CameraFrameContext* context) override;

    ShapeQuery queries[kQueryCount];
};
