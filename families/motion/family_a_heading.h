#pragma once

// Headings of the family: an angle in radians about the up axis, atan2(x, z) of a horizontal
// direction; the direction of heading h is (sin h, 0, cos h).

#include "engine/world/transform.h"

// Squared lengths at or below this make a direction degenerate (its heading is 0).
inline constexpr float kFamilyAMinLengthSquared = 1.0e-8f;

// The heading of the vector (its full length decides degeneracy), also stored to out.
float FamilyAHeadingOf(float* out, const Vec4& vector);
// The unit direction of *heading.
Vec4* FamilyADirectionOfHeading(const float* heading, Vec4* out);
// The heading of the vector's horizontal part, or of `fallback` when that part is degenerate.
float FamilyAHorizontalHeadingOf(const Vec4& vector, const Vec4& fallback);
// The facing heading of a transform: the heading of its rotation applied to +z.
float FamilyAFacingHeading(const Transform* transform);
// The unit direction of `heading`, by value.
Vec4 FamilyADirectionOf(float heading);
// The signed angle (degrees) that turns horizontal direction `from` onto `to`, positive as
// headings grow (from +z toward +x).
float FamilyASignedAngleDegrees(const Vec4& from, const Vec4& to);
// The rotation about the up axis by `degrees`, in the heading's sense.
Quat FamilyATurnAboutUp(float degrees);

// Squared horizontal speeds below this count as standing still.
inline constexpr float kFamilyAMinSpeedSquared = 1.0e-4f;

// A heading with the speed or value that goes with it.
struct FamilyAHeadingPair {
    float heading;
    float value;
};
// The heading of the vector's horizontal part (of `fallback` when that part is degenerate) and
// its length as the speed, 0 below the minimum speed; answers the heading.
float FamilyAHeadingSpeedOf(FamilyAHeadingPair* out, const Vec4& vector, const Vec4& fallback);
// {the vector's heading, value}; answers the heading.
float FamilyAHeadingAndValue(FamilyAHeadingPair* out, const Vec4& vector, float value);
// Each lane of v held between its lanes of low and high.
Vec4* FamilyAClampVector(Vec4* out, const Vec4& v, const Vec4& low, const Vec4& high);
// The sort order of the family's descending lists: b < a. The context is not read.
bool FamilyAIsGreater(const void* context, float a, float b);
