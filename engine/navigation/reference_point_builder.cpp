/*
 * Fills reference-point records through one shared builder that clears the record, then sets the
 * transform, a location at the transform's position and the radii. The variants differ in the
 * transform and radii they pass and in whether the location is kept.
 */
#include "engine/navigation/reference_point_builder.h"

namespace {

// The record is cleared before the transform is read, so the transform passed in must not be the
// one inside out. Clearing also starts counter and value at 0.
EngineReferencePoint* Build(EngineReferencePoint* out, const Transform& transform, float radius,
                            float second) {
    *out = {};
    out->transform = transform;
    out->location = LocationRef::At(transform.position);
    out->stretch = {radius, second, 0};
    return out;
}

Transform Identity() {
    Transform transform;
    Transform::InitIdentity(&transform);
    return transform;
}

}  // namespace

EngineReferencePoint* ReferencePoint::MakeDefault(EngineReferencePoint* out) {
    Build(out, Identity(), 0.0f, 0.0f);
    // This must follow Build, which has just set a location at the origin; here the record is to
    // name no place at all.
    out->location = LocationRef::Empty();
    return out;
}

EngineReferencePoint* ReferencePoint::FromTransform(EngineReferencePoint* out, const Transform& transform,
                                                    float radius) {
    return Build(out, transform, radius, 0.0f);
}

EngineReferencePoint* ReferencePoint::FromTransformPair(EngineReferencePoint* out, const Transform& transform,
                                                        float radius, float second) {
    return Build(out, transform, radius, second);
}

EngineReferencePoint* ReferencePoint::FromObject(EngineReferencePoint* out, const void* /*object*/) {
    return Build(out, Identity(), 0.0f, 0.0f);
}
