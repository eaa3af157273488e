#pragma once

// The quadrant of a horizontal direction, counted like headings from +z toward +x: 0 around
// +z, 1 around +x, 2 around -z, 3 around -x. The zero vector is quadrant 0.

#include <cmath>
#include <cstdint>

#include "engine/world/transform.h"

inline int32_t DirectionQuadrant(const Vec4& direction) {
    if (direction.x == 0.0f && direction.z == 0.0f) return 0;
    const float heading = std::atan2(direction.x, direction.z);  // -pi..pi
    const float quarter = 1.57079632679f;
    int32_t q = static_cast<int32_t>(std::floor((heading + quarter * 0.5f) / quarter));
    return ((q % 4) + 4) % 4;
}
