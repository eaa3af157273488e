#pragma once

// Three orbit cameras that add little to the engine's orbit camera: one that answers its
// boolean query the other way round, and two that blend in over a fixed time when activated.

#include <cstdint>

#include "engine/camera/engine_orbit_camera.h"

class InvertedQueryOrbitCamera : public EngineOrbitCamera {
public:
    static constexpr uint64_t kTypeHash = 0x662d799bdd48ef71;
    static constexpr uint64_t kParentTypeHash = EngineOrbitCamera::kTypeHash;
    static ClassDescriptor* Descriptor();
    static CameraKindDescriptor kind;

    // The negation of the orbit's answer for the same arguments.
    uint8_t Query(uint64_t view, uint64_t a, uint64_t b) override;
};

class QuickBlendOrbitCamera : public EngineOrbitCamera {
public:
    static constexpr uint64_t kTypeHash = 0xca7676b5fad8bb8d;
    // Filed under the follow camera's type, as its registration names it.
    static constexpr uint64_t kParentTypeHash = 0x5fa1a64ebb6dd3f6;
    static constexpr int32_t kTransitionWhole = 90;
    static ClassDescriptor* Descriptor();
    static CameraKindDescriptor kind;

    CameraActivation* Activate(CameraActivation* result, const CameraStartParams* params) override;
};

class MediumBlendOrbitCamera : public EngineOrbitCamera {
public:
    static constexpr uint64_t kTypeHash = 0x813521803044b568;
    static constexpr uint64_t kParentTypeHash = EngineOrbitCamera::kTypeHash;
    static constexpr int32_t kTransitionWhole = 150;
    static ClassDescriptor* Descriptor();
    static CameraKindDescriptor kind;

    CameraActivation* Activate(CameraActivation* result, const CameraStartParams* params) override;
};
