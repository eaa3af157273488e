#pragma once

// Navigation rays: a ray cast along the walkable surface from a start node, stopped where the
// surface ends, where it crosses a node outside its area mask, or at the first shape of the
// spatial scene that the request's query filter says blocks it, the shape swept by the
// request's reach radius.

#include <cstdint>

#include "engine/navigation/nav_region.h"
#include "engine/navigation/path_object.h"
#include "engine/world/location_ref.h"

// The request's start point and ray vector are in the region's local frame (the world's for
// a region without a body, or no region). Writes the end point (local frame), the end node
// and, when the ray arrived, the end region. 0 when the ray reached its end (within the
// request's tolerance, measured across), 1 when it was stopped, 2 without a start node.
int32_t RunSpatialQuery(const NavRegion* region, NavRayRequest* request);

// The same from a location along `move` (a world vector) with the given query filter: started
// at the location's node (the node under its point when the location names none), in its
// region's frame. *outEnd (when given) receives the world point where the ray ended.
int32_t RunStraightQuery(const LocationRef& from, const Vec4& move, uint64_t queryFilter, Vec4* outEnd);

namespace NavRayQueries {

constexpr int32_t kReached = 0;
constexpr int32_t kStopped = 1;
constexpr int32_t kNoStartNode = 2;

// Rays cast so far, and the last request as it was handed over.
uint64_t Count();
NavRayRequest Last();
void Reset();

}  // namespace NavRayQueries
