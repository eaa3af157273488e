#pragma once

// The navigation graph's named paths: level data (and tests) file a path under the name
// hash scripts know it by; a lookup by that key gives the path node or null.

#include <cstdint>

class NavPath;
struct RouteNode;

namespace NavGraph {

// The one graph of the level.
struct Graph;
Graph* Global();

// Files the path under the key (replacing what was there); null removes the key.
void FileNode(Graph* graph, uint64_t key, NavPath* path);
// The path filed under the key, or null. `flags` is the engine's search option (0 here).
NavPath* FindNode(const Graph* graph, uint64_t key, int32_t flags);
void Clear(Graph* graph);

// The level's routes as guides follow them, filed by key the same way.
struct RouteGraph;
RouteGraph* GlobalRoutes();
void FileNode(RouteGraph* graph, uint64_t key, RouteNode* route);
RouteNode* FindNode(const RouteGraph* graph, uint64_t key, int32_t flags);
void Clear(RouteGraph* graph);

}  // namespace NavGraph
