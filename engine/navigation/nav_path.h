#pragma once

// A navigation path as characters hold it: up to 32 points with a validity flag; its first
// operation answers the most points it holds, its second a point's world position. Its measure
// at a position is the length along the path up to the path point nearest to it.

#include <cstdint>

#include "engine/world/transform.h"

class NavPath {
public:
    static constexpr uint32_t kCapacity = 32;

    virtual ~NavPath() = default;
    virtual uint32_t PointLimit() const { return kCapacity; }
    virtual Vec4 PointAt(uint32_t index) const { return index < count ? points[index] : Vec4{}; }

    static bool IsValid(const NavPath* path) { return path != nullptr && (path->flags & 1u) != 0; }
    static float MeasureAt(const NavPath* path, const Vec4& position);
    // The navigation layer's path from `from` to `to` into *out (its points in the world
    // frame); false when none is found. Without a walkable mesh the path is the straight one.
    static bool Request(const Vec4& from, const Vec4& to, NavPath* out);

    uint32_t count = 0;
    Vec4 points[kCapacity];
    uint8_t flags = 0;  // bit 0: a usable result
};
