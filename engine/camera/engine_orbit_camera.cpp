/*
 * Places a camera behind and above an entity whenever it is evaluated. Activation stores the
 * target's handle, and both the query and the evaluation resolve it again on each call, so an
 * entity that goes away turns the query's answer to 0 and the evaluation back to the base camera's
 * view.
 */
#include "engine/camera/engine_orbit_camera.h"

#include "engine/world/registered_class.h"
#include "engine/world/world.h"

ClassDescriptor* EngineOrbitCamera::Descriptor() {
    // The registered factory returns null, so no orbit camera is made through this descriptor; its
    // users construct one themselves.
    return FiledDescriptor<EngineOrbitCamera, EngineCamera>(
        {kTypeHash, EngineCamera::kTypeHash, [](void*, void*) -> void* { return nullptr; }, 0});
}

static const ClassDescriptor* const kEngineOrbitCameraDescriptor = EngineOrbitCamera::Descriptor();

EngineOrbitCamera::EngineOrbitCamera() {
    for (ShapeQuery& query : queries) ShapeQuery::Init(&query);
}

EngineOrbitCamera::~EngineOrbitCamera() {
    for (ShapeQuery& query : queries) ShapeQuery::Destroy(&query);
}

CameraActivation* EngineOrbitCamera::Activate(CameraActivation* result, const CameraStartParams* params) {
    EngineCamera::Activate(result, params);
    followedEntity = params->target;
    return result;
}

uint8_t EngineOrbitCamera::Query(uint64_t view, uint64_t a, uint64_t b) {
    return EngineCamera::Query(view, a, b) != 0 && followedEntity.Resolve() != nullptr ? 1 : 0;
}

CameraView* EngineOrbitCamera::Evaluate(CameraView* out, const CameraFrameContext* context) {
    const WorldEntity* followed = followedEntity.Resolve();
    if (followed == nullptr) return EngineCamera::Evaluate(out, context);
    const Transform* frame = &followed->transform;
    // For an unrotated entity at (5, 1, 0) the eye is (5, 3, -4) and the look point (5, 2.5, 0),
    // so the camera faces forward and slightly down.
    const Vec4 eye = Transform::TransformPoint(frame, kOrbitOffset);
    const Vec4 look = Transform::TransformPoint(frame, kLookOffset);
    Quat rotation;
    Quat::FromDirection(&rotation, look - eye, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kLookAlong);
    Transform transform{eye, rotation};
    CameraView::Compose(out, transform, look, context->view.fieldOfViewDegrees);
    lastView = *out;
    return out;
}
