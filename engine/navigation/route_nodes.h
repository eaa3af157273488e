#pragma once

// A registered route read node by node, as walkers along it ask: its nodes are its points, a
// node's position along the route is its index, and a closed route's length includes the
// segment from its last node back to its first. Keyed values come from the route's info
// record: per node, and for the whole route under kWholeRoute.

#include <cstdint>

#include "engine/navigation/route_ref.h"

namespace RouteNodes {

// The index that keys a value of the whole route rather than of one node.
constexpr int32_t kWholeRoute = -1;

int32_t Count(const RouteRecord* route);
bool IsClosed(const RouteRecord* route);
// The number of segments: the node count, less one on an open route; 0 for fewer than two nodes.
float Length(const RouteRecord* route);
float PositionOf(const RouteRecord* route, int32_t node);
// The point at a position along the route, wrapped over a closed route, clamped on an open one.
Vec4 PointAt(const RouteRecord* route, float position);
// The unit direction at a node toward the next one (from the previous one at an open route's
// end); zero for a route of fewer than two nodes.
Vec4 DirectionAt(const RouteRecord* route, int32_t node);
// The position along the route of the route point nearest to `point` (the earlier of two
// equally near ones); 0 for a route of fewer than two nodes.
float Project(const RouteRecord* route, const Vec4& point);
// The node a position falls on or after; a closed route wraps, an open one clamps.
int32_t NodeAt(const RouteRecord* route, float position);

// Keyed values; an absent key (or a route without info) gives the fallback.
uint64_t GetU64(const RouteRecord* route, uint64_t key, int32_t node, uint64_t fallback = 0);
int32_t GetInt(const RouteRecord* route, uint64_t key, int32_t node, int32_t fallback = 0);
float GetFloat(const RouteRecord* route, uint64_t key, int32_t node, float fallback = 0.0f);

}  // namespace RouteNodes
