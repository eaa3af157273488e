#pragma once

// The small-graph path search's global object, as far as the world resets it.

#include <cstdint>

struct PathGraph {
    int32_t nodeCount;

    // Sets the node count to 0.
    static void ClearCount(PathGraph* graph) { graph->nodeCount = 0; }
};

PathGraph* GetPathGraph();
