/*
 * Files named paths, route nodes and object routes in one graph and guide routes in a second, each
 * graph behind its own lock. Both store plain pointers and free none of them, so a filed path or
 * node has to outlive its entry. A route node's key leads to an id, and the id to its place in a
 * vector. NodeById and IdOf expect the caller to hold the lock; the filing, lookup and clearing
 * functions take it themselves.
 */
#include "engine/navigation/nav_graph.h"

#include <map>
#include <mutex>
#include <vector>

#include "engine/navigation/route_ref.h"

namespace NavGraph {

struct Graph {
    mutable std::mutex lock;
    std::map<uint64_t, NavPath*> nodes;
    // Route nodes by id - 1, with the key each was filed under.
    std::vector<std::pair<uint64_t, const RouteNode*>> routeNodes;
    // Key to node id, which is the place in routeNodes plus one. Single entries are not removed,
    // so an id keeps its place until Clear.
    std::map<uint64_t, uint32_t> routeIds;
    // Holds the route's id and not its pointer, so each lookup asks the registry afresh and a
    // removed route leaves no dangling pointer here.
    std::map<const EngineObject*, uint32_t> objectRoutes;
};

namespace {

const RouteNode* NodeById(const Graph* graph, uint32_t id) {
    if (id == 0 || id > graph->routeNodes.size()) return nullptr;
    return graph->routeNodes[id - 1].second;
}

// A linear scan from the front: a node filed under two keys, with ids 2 and 5, answers 2.
uint32_t IdOf(const Graph* graph, const RouteNode* node) {
    if (node == nullptr) return 0;
    for (size_t i = 0; i < graph->routeNodes.size(); ++i)
        if (graph->routeNodes[i].second == node) return static_cast<uint32_t>(i + 1);
    return 0;
}

}  // namespace

Graph* Global() {
    static Graph graph;
    return &graph;
}

void FileNode(Graph* graph, uint64_t key, NavPath* path) {
    std::lock_guard<std::mutex> hold(graph->lock);
    if (path == nullptr) {
        graph->nodes.erase(key);
        return;
    }
    graph->nodes[key] = path;
}

NavPath* FindNode(const Graph* graph, uint64_t key, int32_t /*flags*/) {
    std::lock_guard<std::mutex> hold(graph->lock);
    const auto found = graph->nodes.find(key);
    return found != graph->nodes.end() ? found->second : nullptr;
}

uint32_t FileRouteNode(Graph* graph, uint64_t key, const RouteNode* node) {
    std::lock_guard<std::mutex> hold(graph->lock);
    const auto found = graph->routeIds.find(key);
    if (found != graph->routeIds.end()) {
        // The id stays the same, so references already handed out now lead to the new node. Filing
        // null keeps the id too and makes it resolve to null.
        graph->routeNodes[found->second - 1].second = node;
        return found->second;
    }
    graph->routeNodes.emplace_back(key, node);
    const auto id = static_cast<uint32_t>(graph->routeNodes.size());
    graph->routeIds[key] = id;
    return id;
}

void FileRouteObject(Graph* graph, const EngineObject* object, const RouteRecord* route) {
    std::lock_guard<std::mutex> hold(graph->lock);
    if (route == nullptr) {
        graph->objectRoutes.erase(object);
        return;
    }
    graph->objectRoutes[object] = route->id;
}

RouteRecord* FindNode(const Graph* graph, const EngineObject* object, int32_t /*flags*/) {
    // Copied out so that the graph's lock is released before the registry is searched.
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> hold(graph->lock);
        const auto found = graph->objectRoutes.find(object);
        if (found == graph->objectRoutes.end()) return nullptr;
        id = found->second;
    }
    return RouteRegistry::FindById(id);
}

const RouteNode* FindRouteNode(const Graph* graph, uint64_t key, int32_t /*flags*/) {
    std::lock_guard<std::mutex> hold(graph->lock);
    const auto found = graph->routeIds.find(key);
    return found != graph->routeIds.end() ? NodeById(graph, found->second) : nullptr;
}

const RouteNode* ResolveNodeRef(const Graph* graph, const NodeRef& ref) {
    // A nonzero id decides alone: when it names no node, the key is not tried.
    if (ref.nodeId != 0) {
        // Held for this branch only. FindRouteNode below takes the same mutex, which is not
        // recursive, so holding it there would lock it twice on one thread.
        std::lock_guard<std::mutex> hold(graph->lock);
        return NodeById(graph, ref.nodeId);
    }
    return ref.word != 0 ? FindRouteNode(graph, ref.word, 0) : nullptr;
}

NodeRef RefOf(const Graph* graph, const RouteNode* node) {
    std::lock_guard<std::mutex> hold(graph->lock);
    const uint32_t id = IdOf(graph, node);
    if (id == 0) return NodeRef{};
    // Id 3 is stored at routeNodes[2]. The reference carries the key as well as the id.
    return NodeRef{graph->routeNodes[id - 1].first, 0, id};
}

uint64_t KeyOf(const Graph* graph, const RouteNode* node) {
    std::lock_guard<std::mutex> hold(graph->lock);
    const uint32_t id = IdOf(graph, node);
    return id != 0 ? graph->routeNodes[id - 1].first : 0;
}

void Clear(Graph* graph) {
    std::lock_guard<std::mutex> hold(graph->lock);
    graph->nodes.clear();
    // Has to be cleared together with routeIds, whose ids index this vector; the next node filed
    // gets id 1 again.
    graph->routeNodes.clear();
    graph->routeIds.clear();
    graph->objectRoutes.clear();
}

struct RouteGraph {
    mutable std::mutex lock;
    std::map<uint64_t, GuideRoute*> nodes;
};

RouteGraph* GlobalRoutes() {
    static RouteGraph graph;
    return &graph;
}

void FileNode(RouteGraph* graph, uint64_t key, GuideRoute* route) {
    std::lock_guard<std::mutex> hold(graph->lock);
    if (route == nullptr) {
        graph->nodes.erase(key);
        return;
    }
    graph->nodes[key] = route;
}

GuideRoute* FindNode(const RouteGraph* graph, uint64_t key, int32_t /*flags*/) {
    std::lock_guard<std::mutex> hold(graph->lock);
    const auto found = graph->nodes.find(key);
    return found != graph->nodes.end() ? found->second : nullptr;
}

void Clear(RouteGraph* graph) {
    std::lock_guard<std::mutex> hold(graph->lock);
    graph->nodes.clear();
}

}  // namespace NavGraph
