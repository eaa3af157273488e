#pragma once

// Vector and rotation helpers of the family's movement code. y is up; a rotation's facing axis
// is its image of +z, so the heading of a direction (x, z) is atan2(x, z).

#include <cmath>
#include <cstdint>

#include "engine/world/transform.h"

namespace FamilyAMath {

// Indices into a ring wrap with a mathematical modulo: -1 is the last slot.
inline int32_t Wrap(int32_t index, int32_t capacity) {
    const int32_t r = index % capacity;
    return r < 0 ? r + capacity : r;
}

inline Quat Multiply(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline Quat Inverse(const Quat& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

inline Vec4 Rotate(const Quat& q, const Vec4& v) {
    Transform frame;
    frame.rotation = q;
    return Transform::Rotate(&frame, v);
}

inline Vec4 FacingAxis(const Quat& q) {
    return Rotate(q, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
}

// The unit quaternion along q; the identity for a zero one.
inline Quat Normalised(const Quat& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length <= 0.0f) return Quat{};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}

// The rotation whose facing axis is `direction` and whose up axis lies toward `up`.
Quat FromDirection(const Vec4& direction, const Vec4& up);

}  // namespace FamilyAMath
