/*
 * Projects both directions onto the plane across the axis, then takes atan2 of their sine and
 * cosine parts. Both parts carry the same length factor, so only the axis must have unit length.
 */
#include "engine/world/angle_around.h"

#include <cmath>

float AngleAround(const Vec4& v, const Vec4& r, const Vec4& axis) {
    const Vec4 a = v - axis * Dot3(v, axis);
    const Vec4 b = r - axis * Dot3(r, axis);
    const float sine = Dot3(Cross3(b, a), axis);
    const float cosine = Dot3(a, b);
    // A direction parallel to the axis projects to zero and has no angle about it.
    if (sine == 0.0f && cosine == 0.0f) return 0.0f;
    return std::atan2(sine, cosine);
}
