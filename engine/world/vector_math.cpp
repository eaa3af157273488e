/*
 * Provides stateless vector and quaternion helpers for lengths, rotations, angles and segment
 * distances. Vector operations work on x, y and z, and inputs without a usable length or direction
 * are handled before a division.
 */
#include "engine/world/vector_math.h"

#include "engine/spatial/segment_closest.h"

#include <algorithm>
#include <cmath>

Vec4* ClampVectorLength(Vec4* out, const Vec4& v, const Vec4& zero, float length) {
    // Written as a negated comparison so that a NaN length also gives `zero`.
    if (!(length > 0.0f)) {
        *out = zero;
        return out;
    }
    const float lengthSq = Dot3(v, v);
    if (lengthSq <= length * length) {
        *out = v;
        return out;
    }
    // A vector (6, 8, 0) with length 5 has squared length 100, so the scale is 0.5 and the result
    // (3, 4, 0). The test above has already returned for a zero vector, so the root is not zero.
    const float scale = length / std::sqrt(lengthSq);
    *out = Vec4{v.x * scale, v.y * scale, v.z * scale, v.w};
    return out;
}

Quat RotationBetween(const Vec4& a, const Vec4& b) {
    const float la = Length3(a);
    const float lb = Length3(b);
    if (la == 0.0f || lb == 0.0f) return Quat{};
    const Vec4 u = a * (1.0f / la);
    const Vec4 v = b * (1.0f / lb);
    const float d = Dot3(u, v);
    // Near this point both the cross product and 1 + d approach zero, and the general formula
    // would have nothing to normalise.
    if (d < -1.0f + 1.0e-6f) {
        // Opposed: any axis across a turns it over.
        Vec4 axis = Cross3(u, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
        // When a lies along x its cross product with x vanishes, so y is used instead.
        if (Dot3(axis, axis) < 1.0e-6f) axis = Cross3(u, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
        axis = axis * (1.0f / Length3(axis));
        return Quat{axis.x, axis.y, axis.z, 0.0f};
    }
    const Vec4 c = Cross3(u, v);
    // Adding 1 to the cosine gives the half-angle quaternion without trigonometry. From x to y, c
    // is (0, 0, 1) and d is 0, which normalises to (0, 0, 0.707, 0.707), a quarter turn about z.
    Quat q{c.x, c.y, c.z, 1.0f + d};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quat{q.x / n, q.y / n, q.z / n, q.w / n};
}

Vec4* RotateAboutAxis(Vec4* out, const Vec4& v, const Vec4& axis, float angle) {
    // Rodrigues: v cos + (k x v) sin + k (k . v)(1 - cos).
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vec4 kxv = Cross3(axis, v);
    const float kv = Dot3(axis, v);
    *out =
        Vec4{v.x * c + kxv.x * s + axis.x * kv * (1.0f - c), v.y * c + kxv.y * s + axis.y * kv * (1.0f - c),
             v.z * c + kxv.z * s + axis.z * kv * (1.0f - c), v.w};
    return out;
}

float SegmentToSegmentDistance(const Vec4& a0, const Vec4& a1, const Vec4& b0, const Vec4& b1) {
    Vec4 p, q;
    return ClosestPointsBetweenSegments(a0, a1, b0, b1, &p, &q);
}

float HorizontalSegmentDistanceSquared(const Vec4& p, const Vec4& a, const Vec4& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float lengthSquared = dx * dx + dz * dz;
    float t = 0.0f;
    // A degenerate segment is its start point; dividing by zero would give no distance at all.
    if (lengthSquared > 0.0f)
        t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSquared, 0.0f, 1.0f);
    // With a at the origin, b at x = 2 and p at x = 3, z = 4, t is 1.5 clamped to 1, so the result
    // is 1 + 16 = 17.
    const float ex = a.x + dx * t - p.x;
    const float ez = a.z + dz * t - p.z;
    return ex * ex + ez * ez;
}

Quat QuatMultiply(const Quat& a, const Quat& b) {
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat QuatConjugate(const Quat& q) {
    return Quat{-q.x, -q.y, -q.z, q.w};
}

Quat QuatNormalise(const Quat& q) {
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(n > 0.0f)) return Quat{};
    return Quat{q.x / n, q.y / n, q.z / n, q.w / n};
}

Quat QuatAboutAxis(const Vec4& axis, float angle) {
    const float s = std::sin(0.5f * angle);
    return Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle)};
}

Quat QuatFromAngles(float x, float y, float z) {
    const Quat qx = QuatAboutAxis(Vec4{1.0f, 0.0f, 0.0f, 0.0f}, x);
    const Quat qy = QuatAboutAxis(Vec4{0.0f, 1.0f, 0.0f, 0.0f}, y);
    const Quat qz = QuatAboutAxis(Vec4{0.0f, 0.0f, 1.0f, 0.0f}, z);
    // The rightmost factor acts first, so swapping these changes the rotation.
    return QuatMultiply(QuatMultiply(qz, qy), qx);
}

float SignedAngleAboutAxis(const Vec4& a, const Vec4& b, const Vec4& axis) {
    const float axisLength = Length3(axis);
    if (!(axisLength > 1.0e-12f)) return 0.0f;
    const Vec4 n = axis * (1.0f / axisLength);
    const Vec4 pa = a - n * Dot3(a, n);
    const Vec4 pb = b - n * Dot3(b, n);
    if (!(Dot3(pa, pa) > 1.0e-12f) || !(Dot3(pb, pb) > 1.0e-12f)) return 0.0f;
    // Both arguments carry the same factor |pa||pb|, so neither projection needs normalising.
    // Turning x onto y gives pi/2 about z and -pi/2 about -z.
    return std::atan2(Dot3(Cross3(pa, pb), n), Dot3(pa, pb));
}
