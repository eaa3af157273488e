/*
 * Implements transforms made of a rotation by a unit quaternion followed by a translation, without
 * scale. Rotate is the core that point transforms, composition, inverse rotation and the forward
 * axis go through, and it keeps lengths only for unit quaternions. FromDirection and Slerp build
 * such rotations, and the validity checks test for them. Pointer arguments are used without a null
 * check.
 */
#include "engine/world/transform.h"

#include <cmath>

void Transform::InitIdentity(Transform* transform) {
    transform->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    transform->rotation = Quat{};
}

void Transform::GetWorld(const Transform* transform, Transform* out) {
    *out = *transform;
}

void Transform::Assign(Transform* destination, const Transform* source) {
    *destination = *source;
}

void Transform::CopyConstruct(Transform* destination, const Transform* source) {
    *destination = *source;
}

void Transform::SetPosition(Transform* transform, const Vec4& position) {
    // w becomes 1 whatever the caller passes, which matters because Vec4 equality compares w too.
    transform->position = Vec4{position.x, position.y, position.z, 1.0f};
}

Vec4 Transform::Rotate(const Transform* transform, const Vec4& v) {
    // v' = v + 2w(q x v) + 2(q x (q x v)), the usual unit-quaternion rotation.
    const Quat& q = transform->rotation;
    // t = 2(q x v) is computed once and used in both terms. For a quarter turn about +y, q is (0,
    // 0.707, 0, 0.707); v = (0, 0, 1) gives t = (1.414, 0, 0) and the result (1, 0, 0).
    const float tx = 2.0f * (q.y * v.z - q.z * v.y);
    const float ty = 2.0f * (q.z * v.x - q.x * v.z);
    const float tz = 2.0f * (q.x * v.y - q.y * v.x);
    return Vec4{v.x + q.w * tx + (q.y * tz - q.z * ty), v.y + q.w * ty + (q.z * tx - q.x * tz),
                v.z + q.w * tz + (q.x * ty - q.y * tx), v.w};
}

Vec4 Transform::TransformPoint(const Transform* transform, const Vec4& point) {
    const Vec4 r = Rotate(transform, point);
    return Vec4{r.x + transform->position.x, r.y + transform->position.y, r.z + transform->position.z, 1.0f};
}

bool Transform::IsValid(const Transform* transform) {
    const Vec4& p = transform->position;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return Quat::IsNormalized(transform->rotation, kRotationTolerance);
}

void Transform::Multiply(Transform* out, const Transform* a, const Transform* b) {
    // a's position is a point in b's frame. With b at (10, 0, 0) turned a quarter about +y, (0, 0,
    // 2) becomes (12, 0, 0).
    const Vec4 position = TransformPoint(b, a->position);
    const Quat& p = b->rotation;
    const Quat& q = a->rotation;
    // The rotation of b applied after a's: p * q.
    const Quat rotation{
        p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y - p.x * q.z + p.y * q.w + p.z * q.x,
        p.w * q.z + p.x * q.y - p.y * q.x + p.z * q.w, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
    // Written last because out may be a or b; no input is read after this point.
    out->position = position;
    out->rotation = rotation;
}

Vec4 Transform::InverseRotate(const Transform* transform, const Vec4& vector) {
    Transform inverse;
    // Negating x, y and z inverts the rotation only when the quaternion has unit length.
    inverse.rotation =
        Quat{-transform->rotation.x, -transform->rotation.y, -transform->rotation.z, transform->rotation.w};
    return Rotate(&inverse, vector);
}

Vec4 Transform::Forward(const Transform* transform) {
    return Rotate(transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

namespace {

constexpr float kDirectionEpsilon = 1.0e-12f;

// v with its part along the unit axis removed.
Vec4 AcrossAxis(const Vec4& v, const Vec4& axis) {
    const float along = Dot3(v, axis);
    return Vec4{v.x - axis.x * along, v.y - axis.y * along, v.z - axis.z * along, 0.0f};
}

Vec4 UnitOr(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    // The limit applies to the squared length, so vectors shorter than about 1e-6 get the
    // fallback.
    if (squared <= kDirectionEpsilon) return fallback;
    return v * (1.0f / std::sqrt(squared));
}

// The rotation whose columns are the side, up and forward axes that `direction` and `up` give.
Quat* LookAlong(Quat* out, const Vec4& direction, const Vec4& up) {
    const Vec4 f = UnitOr(direction, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 r = UnitOr(Cross3(up, f), Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    // When r comes from the cross product, it is perpendicular to f and both have unit length, so
    // u needs no scaling.
    const Vec4 u = Cross3(f, r);
    const float trace = r.x + u.y + f.z;
    Quat q;
    if (trace > 0.0f) {
        // s is four times the component set by 0.25 * s, and the branches choose one well away
        // from zero to divide by. Direction +x with up +y gives trace 1, s = 2.83 and q = (0,
        // 0.707, 0, 0.707).
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (r.x > u.y && r.x > f.z) {
        const float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (u.y > f.z) {
        // Direction -z with up +y lands here: the trace is -1, s = 4 and q = (0, 1, 0, 0), a half
        // turn.
        const float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        const float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    // Takes out rounding error; a zero or NaN length fails the test below and gives the identity.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    *out = length > 0.0f ? Quat{q.x / length, q.y / length, q.z / length, q.w / length} : Quat{};
    return out;
}

}  // namespace

Quat* Quat::FromDirection(Quat* out, const Vec4& direction, const Vec4& up, int32_t mode) {
    // Any mode other than kLookAlong is handled as kAboutUp.
    if (mode == kLookAlong) return LookAlong(out, direction, up);
    *out = Quat{};
    const Vec4 from = AcrossAxis(Vec4{0.0f, 0.0f, 1.0f, 0.0f}, up);
    const Vec4 to = AcrossAxis(direction, up);
    // out already holds the identity here. An up axis along +z also ends here, since no part of
    // the forward axis is left across it.
    if (Dot3(from, from) <= kDirectionEpsilon || Dot3(to, to) <= kDirectionEpsilon) return out;
    // Both arguments carry the same length factor, so it cancels and nothing needs normalising.
    // With up +y and direction (5, 0, 0) this is atan2(5, 0), a quarter turn.
    const float angle = std::atan2(Dot3(up, Cross3(from, to)), Dot3(from, to));
    const float s = std::sin(0.5f * angle);
    *out = Quat{up.x * s, up.y * s, up.z * s, std::cos(0.5f * angle)};
    return out;
}

bool Quat::IsNormalized(const Quat& q, float tolerance) {
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return std::fabs(lengthSquared - 1.0f) <= tolerance;
}

bool Transform::IsValidWithin(const Transform* transform, const Vec4& bound) {
    const Vec4& p = transform->position;
    // An infinity or a NaN has every exponent bit set.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    // Negating the whole test makes a NaN in the bound fail as well.
    if (!(std::fabs(p.x) < bound.x && std::fabs(p.y) < bound.y && std::fabs(p.z) < bound.z)) return false;
    return Quat::IsNormalized(transform->rotation, kRotationTolerance);
}

Quat Quat::Slerp(const Quat& a, const Quat& b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Quat end = b;
    if (dot < 0.0f) {  // the shorter arc
        dot = -dot;
        end = Quat{-b.x, -b.y, -b.z, -b.w};
    }
    float wa = 1.0f - t;
    float wb = t;
    constexpr float kNearlyParallel = 0.9995f;
    // Above this limit the angle is under about 1.8 degrees and dividing by its sine would be
    // imprecise, so the linear weights stay. It also keeps a dot rounded above 1 away from acos.
    if (dot < kNearlyParallel) {
        const float angle = std::acos(dot);
        const float s = std::sin(angle);
        // For rotations 90 degrees apart, angle is 45 degrees, and t = 0.5 gives both weights
        // 0.541.
        wa = std::sin((1.0f - t) * angle) / s;
        wb = std::sin(t * angle) / s;
    }
    Quat out{a.x * wa + end.x * wb, a.y * wa + end.y * wb, a.z * wa + end.z * wb, a.w * wa + end.w * wb};
    // The linear weights give a result slightly shorter than 1, which this corrects.
    const float length = std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w);
    if (length > 0.0f) out = Quat{out.x / length, out.y / length, out.z / length, out.w / length};
    return out;
}
