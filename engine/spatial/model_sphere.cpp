/*
 * Derives a sphere from a skeleton's box and tests segments against such spheres by their closest
 * point.
 */
#include "engine/spatial/model_sphere.h"

#include <cmath>

#include "engine/bodies/skeleton_bounds.h"
#include "engine/world/vector_math.h"

bool GetModelSphere(const WorldEntity* entity, ModelSphere* out) {
    SkeletonBounds bounds;
    const Skeleton* skeleton = GetEntitySkeleton(entity);
    if (skeleton == nullptr || !GetSkeletonBounds(skeleton, &bounds) || bounds.valid == 0) return false;
    const Transform frame = GetSkeletonWorldTransform(skeleton);
    const Vec4 middle = (bounds.min + bounds.max) * 0.5f;
    const Vec4 half = (bounds.max - bounds.min) * 0.5f;
    out->centre = frame.position + Transform::Rotate(&frame, middle);
    // Half the box's diagonal reaches its corners: half extents 1, 2, 2 give radius 3.
    out->radius = std::sqrt(Dot3(half, half));
    return true;
}

bool SegmentTouchesSphere(const ModelSphere& sphere, const Vec4& a, const Vec4& b) {
    const Vec4 ab = b - a;
    const float length = Dot3(ab, ab);
    // A segment of no length is treated as its start point, which avoids dividing by zero.
    float t = length > 0.0f ? Dot3(sphere.centre - a, ab) / length : 0.0f;
    // Clamping keeps the closest point between the two ends.
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    const Vec4 d = a + ab * t - sphere.centre;
    return Dot3(d, d) <= sphere.radius * sphere.radius;
}
