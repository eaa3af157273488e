/*
 * Holds the one path graph, zero-initialised on first use and shared by all callers.
 */
#include "navigation/path_graph.h"

PathGraph* GetPathGraph() {
    static PathGraph graph{};
    return &graph;
}
