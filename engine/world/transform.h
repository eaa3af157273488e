#pragma once

// Engine vectors and transforms: a world position and an orientation quaternion, four
// floats each, as entities and their parts carry them.

#include <cmath>
#include <cstdint>

struct Vec4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};

inline Vec4 operator+(const Vec4& a, const Vec4& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vec4 operator-(const Vec4& a, const Vec4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vec4 operator*(const Vec4& a, float s) {
    return {a.x * s, a.y * s, a.z * s, a.w * s};
}
inline bool operator==(const Vec4& a, const Vec4& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// The three-component dot product; w is ignored as positions carry 0 or 1 there.
inline float Dot3(const Vec4& a, const Vec4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float DistanceSquared3(const Vec4& a, const Vec4& b) {
    const Vec4 d = a - b;
    return Dot3(d, d);
}
inline float Distance3(const Vec4& a, const Vec4& b) {
    return std::sqrt(DistanceSquared3(a, b));
}
// The distance in the ground plane (x and z); height is left out.
inline float HorizontalDistance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
inline float Length3(const Vec4& v) {
    return std::sqrt(Dot3(v, v));
}
// The three-component cross product, a direction (w 0).
inline Vec4 Cross3(const Vec4& a, const Vec4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// A unit quaternion (x, y, z, w); the identity is (0, 0, 0, 1).
struct Quat {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // Mode 1: the rotation about the unit `up` axis that turns the forward axis (+z) toward
    // `direction`, both taken in the plane across `up`. A direction along `up`, or of no
    // length, gives the identity. About +y the rotation's x and z are zero.
    // Mode 2: the rotation that turns +z onto `direction` exactly and +y toward `up` (made
    // perpendicular to the direction); a zero direction counts as +z and an up along the
    // direction as +x sideways.
    static constexpr int32_t kAboutUp = 1;
    static constexpr int32_t kLookAlong = 2;
    static Quat* FromDirection(Quat* out, const Vec4& direction, const Vec4& up, int32_t mode);
    // The rotation that faces along `forward`, upright (mode 2 about +y).
    static Quat FromForward(const Vec4& forward) {
        Quat q;
        FromDirection(&q, forward, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, kLookAlong);
        return q;
    }
    // True when the squared length is within `tolerance` of 1.
    static bool IsNormalized(const Quat& q, float tolerance);
    // The rotation a share t of the way from a to b along the shorter arc (a at 0, b at 1).
    static Quat Slerp(const Quat& a, const Quat& b, float t);
};

struct Transform {
    Vec4 position;  // world position, w = 1
    Quat rotation;

    static void InitIdentity(Transform* transform);
    static void GetWorld(const Transform* transform, Transform* out);
    // The world transform of a transform, in place: an entity's frame is the world here.
    static const Transform* WorldPtr(const Transform* transform) { return transform; }
    static void Assign(Transform* destination, const Transform* source);
    static void CopyConstruct(Transform* destination, const Transform* source);
    static void SetPosition(Transform* transform, const Vec4& position);
    // Rotates a vector by the transform's rotation.
    static Vec4 Rotate(const Transform* transform, const Vec4& vector);
    // The local point moved into world space.
    static Vec4 TransformPoint(const Transform* transform, const Vec4& point);
    // Unit forward (+z) of the transform's rotation, the axis FromDirection turns.
    static Vec4 Forward(const Transform* transform);
    // False for a position with an infinite or NaN coordinate, or one not strictly inside
    // the per-axis bound; otherwise whether the rotation is normalised.
    static bool IsValidWithin(const Transform* transform, const Vec4& bound);
    // The rotation tolerance IsValidWithin allows.
    static constexpr float kRotationTolerance = 1.0e-3f;
    // Finite position and a normalised rotation, wherever the position lies.
    static bool IsValid(const Transform* transform);
    // out := a then b: a's local frame placed in b's (out may be either argument).
    static void Multiply(Transform* out, const Transform* a, const Transform* b);
    // The vector rotated by the inverse of the transform's rotation (world into local).
    static Vec4 InverseRotate(const Transform* transform, const Vec4& vector);
};
