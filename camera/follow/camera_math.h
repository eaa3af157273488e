#pragma once

// Small vector and rotation routines of the follow camera. Vectors carry y up; the world
// forward axis is +z.

#include <algorithm>
#include <cmath>

#include "engine/world/transform.h"

namespace CameraMath {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / kPi;
// Squared lengths at or below this normalise to the fallback.
constexpr float kNormaliseEpsilon = 1e-10f;
constexpr float kSecondsPerTick = 1.0f / 4294967296.0f;

inline constexpr Vec4 kWorldUp{0.0f, 1.0f, 0.0f, 0.0f};
inline constexpr Vec4 kWorldForward{0.0f, 0.0f, 1.0f, 0.0f};
inline constexpr Vec4 kSideAxis{1.0f, 0.0f, 0.0f, 0.0f};

inline Vec4 Cross(const Vec4& a, const Vec4& b) {
    return Cross3(a, b);
}
inline float Length(const Vec4& v) {
    return Length3(v);
}
inline Vec4 Direction(const Vec4& v) {
    return {v.x, v.y, v.z, 0.0f};
}
inline Vec4 Unit(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    if (!(squared > kNormaliseEpsilon)) return fallback;
    return Direction(v) * (1.0f / std::sqrt(squared));
}
inline Vec4 RemoveAlong(const Vec4& v, const Vec4& axis) {
    return v - axis * Dot3(v, axis);
}
inline bool IsFinite3(const Vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline float ClampedAcos(float c, float lower) {
    return std::acos(std::clamp(c, lower, 1.0f));
}

inline Quat Multiply(const Quat& a, const Quat& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
inline Quat Conjugate(const Quat& q) {
    return {-q.x, -q.y, -q.z, q.w};
}
inline Vec4 Rotate(const Quat& q, const Vec4& v) {
    Transform t;
    t.rotation = q;
    return Transform::Rotate(&t, v);
}
inline Quat Normalised(const Quat& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f)) return Quat{};
    return {q.x / length, q.y / length, q.z / length, q.w / length};
}
// The rotation by `angle` radians about a unit axis, from the half angle.
inline Quat AxisAngle(const Vec4& axis, float angle) {
    const float s = std::sin(angle * 0.5f);
    return Normalised(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f)});
}
// The normalised linear blend from a to b by w, taking the short way.
inline Quat Blend(const Quat& a, const Quat& b, float w) {
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = d < 0.0f ? -1.0f : 1.0f;
    return Normalised(Quat{a.x + (s * b.x - a.x) * w, a.y + (s * b.y - a.y) * w, a.z + (s * b.z - a.z) * w,
                           a.w + (s * b.w - a.w) * w});
}
inline bool IsNormalised(const Quat& q) {
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return std::isfinite(n) && std::fabs(n - 1.0f) < 1e-3f;
}
// The spherical step from a unit vector toward another by the fraction u of their angle theta.
inline Vec4 Slerp(const Vec4& from, const Vec4& to, float theta, float u) {
    const float s = std::sin(theta);
    if (!(std::fabs(s) > 1e-6f)) return Unit(from * (1.0f - u) + to * u, from);
    return from * (std::sin((1.0f - u) * theta) / s) + to * (std::sin(u * theta) / s);
}

}  // namespace CameraMath
