#pragma once

// Vector operations beside Vec4 that several queries share: a length clamp, the rotation
// between two directions, a rotation about an axis and the distance between two segments.

#include "engine/world/transform.h"

// The engine's angle unit: radians, a full turn and a half turn.
constexpr float kFullTurn = 6.28318548f;
constexpr float kHalfTurn = 3.14159274f;

// The engine's marker of a vector that is not set; compared in x, y and z only.
constexpr Vec4 kUnsetVector{3.0e38f, 3.0e38f, 3.0e38f, 0.0f};
inline bool VectorEqualsXYZ(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool IsVectorSet(const Vec4& v) {
    return !VectorEqualsXYZ(v, kUnsetVector);
}

// *out := v, shortened to `length` when longer (its fourth lane kept); `zero` is what a
// zero or negative length clamps to. Returns out.
Vec4* ClampVectorLength(Vec4* out, const Vec4& v, const Vec4& zero, float length);
// The shortest rotation that turns the direction of a onto that of b (neither need be unit);
// the identity when either has no length, a half turn about an axis across a when they are
// opposed.
Quat RotationBetween(const Vec4& a, const Vec4& b);
// *out := v rotated by `angle` radians about `axis` (unit), right-handed. Returns out.
Vec4* RotateAboutAxis(Vec4* out, const Vec4& v, const Vec4& axis, float angle);
// The shortest distance between the segments a0-a1 and b0-b1 (either may be a point).
float SegmentToSegmentDistance(const Vec4& a0, const Vec4& a1, const Vec4& b0, const Vec4& b1);
// The squared distance in the ground plane (x and z) from p to the segment a-b; a segment of
// no length is its start point.
float HorizontalSegmentDistanceSquared(const Vec4& p, const Vec4& a, const Vec4& b);

// The signed angle (radians, in (-pi, pi]) that turns a onto b about `axis`, both taken in the
// plane across the axis: positive for a right-handed turn. 0 when either has no length there
// or the axis has none.
float SignedAngleAboutAxis(const Vec4& a, const Vec4& b, const Vec4& axis);

// The quaternion product a x b, which applies b first, then a.
Quat QuatMultiply(const Quat& a, const Quat& b);
Quat QuatConjugate(const Quat& q);
// q scaled to unit length; the identity for a quaternion of no length.
Quat QuatNormalise(const Quat& q);
// The rotation of `angle` radians about the unit axis.
Quat QuatAboutAxis(const Vec4& axis, float angle);
// The turns of x, y and z radians about x, then y, then z, as one rotation.
Quat QuatFromAngles(float x, float y, float z);
