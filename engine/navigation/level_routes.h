#pragma once

// The level's routes, read from the start-up data's "routes" list. Each item is one route:
//   {"name": "...", "network": "<key text>", "points": [[x, y, z], ...], "exit": bool, "noGoal": bool}
// Every route is registered with the route registry (its key and route key are the name's
// hash); the routes of each network, in list order, make the network definition filed in the
// name registry under the network key, which route graphs are built from.

#include <cstdint>

class PropertyTree;

namespace LevelRoutes {

// The first id given to a level route; ids count up from it in list order.
constexpr uint32_t kFirstRouteId = 0x10000;

// Releases the routes loaded before, then registers the routes of `root`. A route without a
// name or a network, with fewer than 2 or more than RouteRecord::kMaxPoints points, or past a
// network's 31 entries, is left out with a log line. Answers the number of routes registered.
int32_t Load(const PropertyTree& root);
// Removes the loaded routes from the registry and their networks from the name registry.
void Release();
int32_t RouteCount();
int32_t NetworkCount();

}  // namespace LevelRoutes
