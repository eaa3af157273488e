#pragma once

// Small vector, rotation and transform operations of the goal point and the navigation
// probes: +y is up, +z is forward, rotations are unit quaternions (x, y, z, w).

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct TypeRecord;

// Normalising treats a squared length at or below this as no direction.
constexpr float kNormaliseEpsilon = 1.0e-8f;
// Below this sine two directions count as parallel for SlerpDirection.
constexpr float kSmallSine = 1.0e-4f;
// The world's up axis, the reference of every facing.
constexpr Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};

inline float ReadFloat(const float* p) {
    return *p;
}
inline bool IsXAboveValue(const float* p, float x) {
    return x > *p;
}
inline bool IsVectorXAbove(const Vec4& v, const float* p) {
    return *p < v.x;
}
inline bool IsXBelowVectorX(const Vec4& v, float x) {
    return x < v.x;
}
// Exact equality of x, y and z; w is ignored.
inline bool IsSameXYZ(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
// Four copies of x (index 0), y (1), z (2) or w (any other index); returns out.
Vec4* SplatComponent(const Vec4& v, Vec4* out, int32_t index);
// 1 above 1, else max(x, 0).
inline float ClampUnit(float x) {
    return x > 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f);
}

// v over x, y, z times the refined reciprocal square root of its squared length; `fallback`
// when that length is not above the epsilon. w of the result is 0.
Vec4 Normalise(const Vec4& v, const Vec4& fallback);
// (x, 0, z) normalised, +z when it has no length.
Vec4 HorizontalDirection(const Vec4& v);
// The forward axis of q: q applied to +z.
Vec4 ForwardAxis(const Quat& q);
// q applied to v.
Vec4 Rotate(const Quat& q, const Vec4& v);
Quat Multiply(const Quat& a, const Quat& b);
inline Quat Conjugate(const Quat& q) {
    return Quat{-q.x, -q.y, -q.z, q.w};
}

// The yaw rotation whose forward axis is the horizontal part of the direction; returns out.
Quat* FacingFromDirection(Quat* out, const Vec4& direction);
// From unit direction a toward unit direction b by the weight t.x; returns out.
Vec4* SlerpDirection(Vec4* out, const Vec4& a, const Vec4& b, const Vec4& t);
// a followed by b; returns out.
Transform* ComposeTransforms(const Transform& a, Transform* out, const Transform& b);
// The inverse of a followed by b; returns out.
Transform* RelativeTransform(const Transform& a, Transform* out, const Transform& b);

namespace Entity {
Transform* CopyWorldTransform(const WorldEntity* entity, Transform* out);
// The entity's frame: its world transform in place.
const Transform* GetFrameTransformPtr(const WorldEntity* entity);
bool IsOfClass(const WorldEntity* entity, const TypeRecord* record);
}  // namespace Entity
Quat* GetEntityRotation(const WorldEntity* entity, Quat* out);
