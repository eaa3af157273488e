#pragma once

// A position on the navigation surface: the reference of the region and cell that hold it,
// and the position itself. The empty location holds the no-position vector.

#include <cstdint>

#include "engine/world/transform.h"

// What an empty location's position reads as, compared lane by lane.
constexpr Vec4 kNoPosition{3.0e38f, 3.0e38f, 3.0e38f, 0.0f};

struct LocationRef {
    uint64_t region = 0;
    uint32_t cell = 0;
    Vec4 position = kNoPosition;

    static LocationRef Empty() { return LocationRef{}; }
    static LocationRef At(const Vec4& point) { return LocationRef{0, 0, Vec4{point.x, point.y, point.z, 1.0f}}; }
    static bool IsValid(const LocationRef& location) { return !(location.position == kNoPosition); }
    static Vec4 GetPosition(const LocationRef& location) { return location.position; }
};
