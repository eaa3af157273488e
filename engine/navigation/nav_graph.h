#pragma once

// The navigation graph's named paths: level data (and tests) file a path under the name
// hash scripts know it by; a lookup by that key gives the path node or null.

#include <cstdint>

#include "engine/navigation/node_ref.h"

class NavPath;
struct EngineObject;
struct RouteRecord;
struct GuideRoute;
struct RouteNode;

namespace NavGraph {

// The one graph of the level.
struct Graph;
Graph* Global();

// Files the path under the key (replacing what was there); null removes the key.
void FileNode(Graph* graph, uint64_t key, NavPath* path);
// The path filed under the key, or null. `flags` is the engine's search option (0 here).
NavPath* FindNode(const Graph* graph, uint64_t key, int32_t flags);
// Route nodes are filed beside the paths: each gets a node id (1, 2, ...) that references
// carry; filing a key again replaces its node.
uint32_t FileRouteNode(Graph* graph, uint64_t key, const RouteNode* node);
// Routes carried by world objects: filing an object names the registered route (by id) it
// carries; a route removed from the registry is found no more. Null filing forgets the object.
void FileRouteObject(Graph* graph, const EngineObject* object, const RouteRecord* route);
// The route the object carries while both are known, or null. `flags` as above.
RouteRecord* FindNode(const Graph* graph, const EngineObject* object, int32_t flags);
// The route node filed under the key, or null.
const RouteNode* FindRouteNode(const Graph* graph, uint64_t key, int32_t flags);
// The node a reference names (by node id, else by key), or null.
const RouteNode* ResolveNodeRef(const Graph* graph, const NodeRef& ref);
// The reference of a filed node; the empty reference for null or a node not filed.
NodeRef RefOf(const Graph* graph, const RouteNode* node);
// The key a node is filed under, 0 when it is not.
uint64_t KeyOf(const Graph* graph, const RouteNode* node);
void Clear(Graph* graph);

// The level's routes as guides follow them, filed by key the same way.
struct RouteGraph;
RouteGraph* GlobalRoutes();
void FileNode(RouteGraph* graph, uint64_t key, GuideRoute* route);
GuideRoute* FindNode(const RouteGraph* graph, uint64_t key, int32_t flags);
void Clear(RouteGraph* graph);

}  // namespace NavGraph
