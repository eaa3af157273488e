#pragma once

// The zones registered for the whole world (spheres), and whether a navigation path comes
// within one of them.

#include <cstdint>

#include "engine/world/transform.h"

class NavPath;

namespace RegisteredZones {
constexpr int32_t kCapacity = 16;
// A sphere {centre x, y, z, radius}; false when full.
bool Add(const Vec4& sphere);
void Reset();
}  // namespace RegisteredZones

// True when a path of more than one point passes within the radius of a registered zone; the
// path's points are in the frame of `transform`.
bool IsWithinAnyRegisteredZone(const NavPath* path, const Transform& transform);
