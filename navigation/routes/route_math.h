#pragma once

// The vector arithmetic the route graphs and their searches share.

#include <cmath>

#include "engine/world/transform.h"

// The vector at unit length, its reciprocal square root refined by one Newton step so that
// directions compare alike whichever route computed them; zero for a vector of no length.
inline Vec4 RouteUnit(const Vec4& v) {
    const float squared = Dot3(v, v);
    if (!(squared > 0.0f)) return Vec4{};
    float r = 1.0f / std::sqrt(squared);
    r = r * (1.5f - 0.5f * squared * r * r);
    return v * r;
}
