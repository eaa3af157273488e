#pragma once

// The engine's area system as a carrier's component asks it: spheres filed under a group and a
// kind hash; a query counts the areas of a group and kind that a sphere at a position touches,
// up to the most asked for.

#include <cstdint>

#include "engine/world/transform.h"

namespace KindAreas {
// False when the system is full.
bool Add(uint64_t group, uint64_t kind, const Vec4& centre, float radius);
int32_t Count(uint64_t group, uint64_t kind, const Vec4& position, float radius, int32_t most);
void Reset();
}  // namespace KindAreas
