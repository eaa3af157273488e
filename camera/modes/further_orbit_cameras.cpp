/*
 * Files three orbit camera classes and registers one kind for each during static initialisation,
 * all sharing one block of default start parameters. The Descriptor methods supply the class
 * record that both registration and the camera factory use. Past that, two classes change only
 * activation, setting a transition of their own after the engine's, and the third changes only the
 * query's answer.
 */
#include "camera/modes/further_orbit_cameras.h"

#include "camera/follow/follow_camera.h"
#include "camera/modes/camera_class.h"
#include "engine/world/registered_class.h"

namespace {
// The orbit cameras start from the engine layer's parameters.
const CameraStartParams kOrbitDefaults{};
}  // namespace

// A kind stores the address of kOrbitDefaults, not a copy, so that block must live as long as the
// kinds do. Statics of one source file initialise in the order they are written, so the kinds stay
// above kRegistered, which hands them to the registry.
CameraKindDescriptor InvertedQueryOrbitCamera::kind =
    MakeCameraKind("InvertedQueryOrbitCameraKind", kTypeHash, &kOrbitDefaults, sizeof(kOrbitDefaults));
CameraKindDescriptor QuickBlendOrbitCamera::kind =
    MakeCameraKind("QuickBlendOrbitCameraKind", kTypeHash, &kOrbitDefaults, sizeof(kOrbitDefaults));
CameraKindDescriptor MediumBlendOrbitCamera::kind =
    MakeCameraKind("MediumBlendOrbitCameraKind", kTypeHash, &kOrbitDefaults, sizeof(kOrbitDefaults));

ClassDescriptor* InvertedQueryOrbitCamera::Descriptor() {
    return FiledDescriptor<InvertedQueryOrbitCamera, EngineOrbitCamera>(
        {kTypeHash, kParentTypeHash, BuildCameraOfClass<InvertedQueryOrbitCamera>, 0});
}

// The filed parent is FollowCamera, while the C++ base is EngineOrbitCamera, whose Activate this
// class calls.
ClassDescriptor* QuickBlendOrbitCamera::Descriptor() {
    return FiledDescriptor<QuickBlendOrbitCamera, FollowCamera>(
        {kTypeHash, kParentTypeHash, BuildCameraOfClass<QuickBlendOrbitCamera>, 0});
}

ClassDescriptor* MediumBlendOrbitCamera::Descriptor() {
    return FiledDescriptor<MediumBlendOrbitCamera, EngineOrbitCamera>(
        {kTypeHash, kParentTypeHash, BuildCameraOfClass<MediumBlendOrbitCamera>, 0});
}

namespace {
// Evaluated for its side effects. The && chain stops at the first registration that returns false,
// and the kinds after it are then not registered.
const bool kRegistered = RegisterCameraKind(&InvertedQueryOrbitCamera::kind,
                                            InvertedQueryOrbitCamera::Descriptor(), "inverted-query orbit") &&
                         RegisterCameraKind(&QuickBlendOrbitCamera::kind, QuickBlendOrbitCamera::Descriptor(),
                                            "quick-blend orbit") &&
                         RegisterCameraKind(&MediumBlendOrbitCamera::kind,
                                            MediumBlendOrbitCamera::Descriptor(), "medium-blend orbit");
}  // namespace

uint8_t InvertedQueryOrbitCamera::Query(uint64_t view, uint64_t a, uint64_t b) {
    return EngineOrbitCamera::Query(view, a, b) != 0 ? 0 : 1;
}

CameraActivation* QuickBlendOrbitCamera::Activate(CameraActivation* result, const CameraStartParams* params) {
    // The base goes first, so the 90 set next is the last word on the result.
    EngineOrbitCamera::Activate(result, params);
    CameraActivation::InitStandard(result, kTransitionWhole);
    return result;
}

CameraActivation* MediumBlendOrbitCamera::Activate(CameraActivation* result,
                                                   const CameraStartParams* params) {
    EngineOrbitCamera::Activate(result, params);
    CameraActivation::InitStandard(result, kTransitionWhole);
    return result;
}
