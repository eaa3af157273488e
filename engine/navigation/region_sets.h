#pragma once

// The navigation's marked and restricted regions: two sets of boxes on the surface, kept under
// one region lock. A location lies in a set when its position lies inside one of the set's
// boxes; tests and scripts fill the sets.

#include <cstdint>

#include "engine/world/location_ref.h"

namespace RegionSets {

enum class Set : int32_t { kMarked = 0, kRestricted = 1 };

constexpr int32_t kCapacity = 64;

// False, adding nothing, once the set holds kCapacity boxes.
bool Add(Set set, const Vec4& low, const Vec4& high);
// Under the region lock: whether the location's position lies in a box of the set. An empty
// location lies in none.
bool Contains(Set set, const LocationRef& location);
// Under the region lock: the length of the polyline (count points) that lies inside the set's
// boxes, each segment clipped against each box (overlapping boxes count their overlap twice).
float LengthInside(Set set, const Vec4* points, uint32_t count);
void Reset();

}  // namespace RegionSets
