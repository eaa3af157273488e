/*
 * Files the limit camera's class under the engine camera and registers its single kind, which has
 * no default start parameters, during static initialisation; Cast checks a camera against that
 * same class descriptor.
 */
#include "camera/modes/limit_camera.h"

#include "camera/modes/camera_class.h"
#include "engine/world/registered_class.h"

CameraKindDescriptor LimitCamera::kind = MakeCameraKind("LimitCameraKind", kTypeHash, nullptr, 0);

ClassDescriptor* LimitCamera::Descriptor() {
    return FiledDescriptor<LimitCamera, EngineCamera>(
        {kTypeHash, kParentTypeHash, BuildCameraOfClass<LimitCamera>, 0});
}

namespace {
const bool kRegistered = RegisterCameraKind(&LimitCamera::kind, LimitCamera::Descriptor(), "limit");
}  // namespace

LimitCamera* LimitCamera::Cast(EngineCamera* camera) {
    return CastByClass<LimitCamera>(camera, Descriptor());
}
