#pragma once

// The base of the small graph nodes a character variant's graph carries: a graph node with the
// graph it belongs to (by name) and its slot index, -1 until the graph places it.

#include <cstdint>

#include "engine/animation/graph_node.h"

class SmallComponentBase : public GraphNode {
public:
    static constexpr uint64_t kDefaultGraph = 0x9a7ce19baa54c278;

    uint64_t graphName = kDefaultGraph;
    int32_t slotIndex = -1;
};
