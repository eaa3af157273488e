#pragma once

// A straight query along the walkable surface from a location, for the tasks that probe a
// direction before they take it or move a point ahead along it.

#include <cstdint>

#include "engine/world/location_ref.h"

// Runs the query from the location along `move` (a world vector) with the given query filter:
// 0 when it ran its whole length, else the engine's stop code (2 off the surface). *outEnd
// (when given) receives the world point where it ended.
int32_t RunStraightQuery(const LocationRef& from, const Vec4& move, uint64_t queryFilter, Vec4* outEnd);
