/*
 * Converts between horizontal directions, headings in radians and rotations about the up axis.
 * Everything rests on one convention, atan2(x, z), so +z is heading 0 and +x is a quarter turn;
 * the sine and cosine placement in the inverse functions must match it. Degenerate vectors give
 * heading 0 or a caller's fallback, never NaN from a normalization.
 */
#include "families/motion/family_a_heading.h"

#include <algorithm>
#include <cmath>

// For example (1, 0, 0) gives pi/2 and (0, 0, -1) gives pi. A null out is allowed.
float FamilyAHeadingOf(float* out, const Vec4& vector) {
    const float heading =
        Dot3(vector, vector) > kFamilyAMinLengthSquared ? std::atan2(vector.x, vector.z) : 0.0f;
    if (out != nullptr) *out = heading;
    return heading;
}

Vec4* FamilyADirectionOfHeading(const float* heading, Vec4* out) {
    // The rotation about +y by h applied to +z.
    Transform turn;
    // A quaternion holds half the angle: heading pi/2 gives about (0, 0.707, 0, 0.707), which
    // turns +z onto +x.
    turn.rotation = Quat{0.0f, std::sin(*heading * 0.5f), 0.0f, std::cos(*heading * 0.5f)};
    *out = Transform::Rotate(&turn, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    out->y = 0.0f;
    return out;
}

float FamilyAHorizontalHeadingOf(const Vec4& vector, const Vec4& fallback) {
    const Vec4 flat{vector.x, 0.0f, vector.z, 0.0f};
    // Flattened first, so a nearly vertical vector uses the fallback instead of a heading made of
    // noise.
    if (Dot3(flat, flat) > kFamilyAMinLengthSquared) return FamilyAHeadingOf(nullptr, flat);
    return FamilyAHeadingOf(nullptr, Vec4{fallback.x, 0.0f, fallback.z, 0.0f});
}

Vec4 FamilyADirectionOf(float heading) {
    Vec4 out;
    FamilyADirectionOfHeading(&heading, &out);
    return out;
}

float FamilyASignedAngleDegrees(const Vec4& from, const Vec4& to) {
    constexpr float kDegreesPerRadian = 180.0f / 3.14159265f;
    // From +z to +x the cross term is 1 and the dot 0, giving +90. Neither input needs unit
    // length, since atan2 uses only the ratio and signs.
    const float cross = from.z * to.x - from.x * to.z;
    const float dot = from.x * to.x + from.z * to.z;
    return std::atan2(cross, dot) * kDegreesPerRadian;
}

Quat FamilyATurnAboutUp(float degrees) {
    // Degrees to radians and halved in one factor: 90 becomes pi/4.
    const float half = degrees * (3.14159265f / 360.0f);
    return Quat{0.0f, std::sin(half), 0.0f, std::cos(half)};
}

float FamilyAFacingHeading(const Transform* transform) {
    return FamilyAHeadingOf(nullptr, Transform::Rotate(transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f}));
}

float FamilyAHeadingSpeedOf(FamilyAHeadingPair* out, const Vec4& vector, const Vec4& fallback) {
    const Vec4 flat{vector.x, 0.0f, vector.z, 0.0f};
    const float squared = Dot3(flat, flat);
    out->heading = FamilyAHorizontalHeadingOf(vector, fallback);
    // The heading has a much lower cutoff than the speed: a horizontal length of 0.005 still
    // yields its own heading, but speed 0.
    out->value = squared >= kFamilyAMinSpeedSquared ? std::sqrt(squared) : 0.0f;
    return out->heading;
}

float FamilyAHeadingAndValue(FamilyAHeadingPair* out, const Vec4& vector, float value) {
    out->heading = FamilyAHeadingOf(nullptr, vector);
    out->value = value;
    return out->heading;
}

// The upper bound is applied last, so high wins in a lane where low exceeds it.
Vec4* FamilyAClampVector(Vec4* out, const Vec4& v, const Vec4& low, const Vec4& high) {
    *out = Vec4{std::min(std::max(v.x, low.x), high.x), std::min(std::max(v.y, low.y), high.y),
                std::min(std::max(v.z, low.z), high.z), std::min(std::max(v.w, low.w), high.w)};
    return out;
}

bool FamilyAIsGreater(const void* /*context*/, float a, float b) {
    // Strict, as a sort needs: equal values are not ordered either way.
    return b < a;
}
