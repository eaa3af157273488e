/*
 * Direction and transform arithmetic for characters, built on vector and quaternion values.
 * Directions are scaled to unit length with refined hardware estimates, so results are close to
 * length 1 and not exact. The rotation helpers assume unit quaternions, and composing and relating
 * transforms are inverse operations built from them. The entity helpers at the end read an
 * entity's world transform and type.
 */
#include "character/core/direction_math.h"

#include <xmmintrin.h>
#include <algorithm>
#include <cmath>

namespace {

// The hardware's reciprocal square root estimate, refined once: r' = 1.5 r - 0.5 n r^3.
float RefinedReciprocalSqrt(float n) {
    const float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(n)));
    return 1.5f * r - 0.5f * n * r * r * r;
}

// The hardware's reciprocal estimate, refined once: 2r - r^2 s.
float RefinedReciprocal(float s) {
    const float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(s)));
    return 2.0f * r - r * r * s;
}

// Our entities have no parent frame: their transform is their world transform.
const Transform& IdentityFrame() {
    static const Transform frame{Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Quat{}};
    return frame;
}

}  // namespace

// An index other than 0, 1 or 2 picks w. The lane is read before the write, so out may be v
// itself.
Vec4* SplatComponent(const Vec4& v, Vec4* out, int32_t index) {
    const float lane = index == 0 ? v.x : index == 1 ? v.y : index == 2 ? v.z : v.w;
    *out = Vec4{lane, lane, lane, lane};
    return out;
}

Vec4 Normalise(const Vec4& v, const Vec4& fallback) {
    // The negated test below also sends a NaN length to the fallback. A zero length must go there
    // too, since its reciprocal estimate is infinite and refining it gives NaN.
    const float n = Dot3(v, v);
    // A length too great to square has no reciprocal to refine: it would give NaN lanes.
    if (!(n > kNormaliseEpsilon) || std::isinf(n)) return fallback;
    const float r = RefinedReciprocalSqrt(n);
    return Vec4{v.x * r, v.y * r, v.z * r, 0.0f};
}

// A vector with no horizontal part, such as (0, 5, 0), gives the forward axis.
Vec4 HorizontalDirection(const Vec4& v) {
    return Normalise(Vec4{v.x, 0.0f, v.z, 0.0f}, kForwardAxis);
}

// Computes v + 2(w t + axis x t) with t = axis x v; v.w passes through. A quarter turn about y,
// (0, 0.707, 0, 0.707), takes (0, 0, 1) to (1, 0, 0).
Vec4 Rotate(const Quat& q, const Vec4& v) {
    const Vec4 axis{q.x, q.y, q.z, 0.0f};
    const Vec4 t = Cross3(axis, v);
    const Vec4 u = Cross3(axis, t);
    return Vec4{v.x + 2.0f * (q.w * t.x + u.x), v.y + 2.0f * (q.w * t.y + u.y),
                v.z + 2.0f * (q.w * t.z + u.z), v.w};
}

// Equals Rotate of (0, 0, 1), with the zero terms dropped.
Vec4 ForwardAxis(const Quat& q) {
    return Vec4{2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x),
                1.0f - 2.0f * (q.x * q.x + q.y * q.y), 0.0f};
}

// The order matters: the product turns by b first, then by a.
Quat Multiply(const Quat& a, const Quat& b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat* FacingFromDirection(Quat* out, const Vec4& direction) {
    return Quat::FromDirection(out, direction, kUpAxis, 1);
}

Vec4* SlerpDirection(Vec4* out, const Vec4& a, const Vec4& b, const Vec4& t) {
    const float weight = t.x;
    // Rounding can push the dot product of unit vectors just past 1, where acos gives NaN.
    const float c = std::clamp(Dot3(a, b), -1.0f, 1.0f);
    const float angle = std::acos(c);
    const float s = std::sin(angle);
    // The sine is small for nearly equal and for nearly opposite directions. Exact opposites at
    // weight 0.5 blend to zero, so b is returned.
    if (s < kSmallSine) {
        const Vec4 blend = a * (1.0f - weight) + b * weight;
        *out = Normalise(blend, b);
        return out;
    }
    const float inverse = RefinedReciprocal(s);
    const float wa = std::sin((1.0f - weight) * angle) * inverse;
    const float wb = std::sin(weight * angle) * inverse;
    *out = Vec4{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, 0.0f};
    return out;
}

// Takes b from a's frame to the frame a is given in. The result is built apart from out, so out
// may be a or b.
Transform* ComposeTransforms(const Transform& a, Transform* out, const Transform& b) {
    const Vec4 moved = Rotate(a.rotation, b.position);
    const Transform result{
        Vec4{a.position.x + moved.x, a.position.y + moved.y, a.position.z + moved.z, b.position.w},
        Multiply(a.rotation, b.rotation)};
    *out = result;
    return out;
}

Transform* RelativeTransform(const Transform& a, Transform* out, const Transform& b) {
    // The conjugate is the inverse only for a unit quaternion.
    const Quat inverse = Conjugate(a.rotation);
    const Vec4 offset = Rotate(inverse, b.position - a.position);
    const Transform result{Vec4{offset.x, offset.y, offset.z, b.position.w}, Multiply(inverse, b.rotation)};
    *out = result;
    return out;
}

namespace Entity {

Transform* CopyWorldTransform(const WorldEntity* entity, Transform* out) {
    Transform::GetWorld(&entity->transform, out);
    return out;
}

const Transform* GetFrameTransformPtr(const WorldEntity* /*entity*/) {
    return &IdentityFrame();
}

bool IsOfClass(const WorldEntity* entity, const TypeRecord* record) {
    return entity != nullptr && entity->typeRecord != nullptr && record != nullptr &&
           entity->typeRecord->HasBit(record->bitIndex);
}

}  // namespace Entity

Quat* GetEntityRotation(const WorldEntity* entity, Quat* out) {
    Transform world;
    Entity::CopyWorldTransform(entity, &world);
    *out = world.rotation;
    return out;
}
