#include "engine/navigation/nav_graph.h"

#include <map>
#include <mutex>

namespace NavGraph {

struct Graph {
    mutable std::mutex lock;
    std::map<uint64_t, NavPath*> nodes;
};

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

void Clear(Graph* graph) {
    std::lock_guard<std::mutex> hold(graph->lock);
    graph->nodes.clear();
}

struct RouteGraph {
    mutable std::mutex lock;
    std::map<uint64_t, RouteNode*> nodes;
};

RouteGraph* GlobalRoutes() {
    static RouteGraph graph;
    return &graph;
}

void FileNode(RouteGraph* graph, uint64_t key, RouteNode* route) {
    std::lock_guard<std::mutex> hold(graph->lock);
    if (route == nullptr) {
        graph->nodes.erase(key);
        return;
    }
    graph->nodes[key] = route;
}

RouteNode* FindNode(const RouteGraph* graph, uint64_t key, int32_t /*flags*/) {
    std::lock_guard<std::mutex> hold(graph->lock);
    const auto found = graph->nodes.find(key);
    return found != graph->nodes.end() ? found->second : nullptr;
}

void Clear(RouteGraph* graph) {
    std::lock_guard<std::mutex> hold(graph->lock);
    graph->nodes.clear();
}

}  // namespace NavGraph
