#include "families/entity/family_a_math.h"

namespace {

constexpr float kTinyLengthSquared = 1e-12f;

Vec4 Cross(const Vec4& a, const Vec4& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

Vec4 Unit(const Vec4& v, const Vec4& fallback) {
    const float squared = Dot3(v, v);
    if (squared <= kTinyLengthSquared) return fallback;
    return v * (1.0f / std::sqrt(squared));
}

}  // namespace

Quat FamilyAMath::FromDirection(const Vec4& direction, const Vec4& up) {
    const Vec4 f = Unit(direction, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    const Vec4 r = Unit(Cross(up, f), Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 u = Cross(f, r);
    // Columns r, u, f of the rotation matrix, turned into a quaternion.
    const float trace = r.x + u.y + f.z;
    Quat q;
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(u.z - f.y) / s, (f.x - r.z) / s, (r.y - u.x) / s, 0.25f * s};
    } else if (r.x > u.y && r.x > f.z) {
        const float s = std::sqrt(1.0f + r.x - u.y - f.z) * 2.0f;
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (u.y > f.z) {
        const float s = std::sqrt(1.0f + u.y - r.x - f.z) * 2.0f;
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        const float s = std::sqrt(1.0f + f.z - r.x - u.y) * 2.0f;
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    return Normalised(q);
}
