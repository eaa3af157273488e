#pragma once

// The search tree of a navigation query: up to 9,216 nodes, each with its position, the tile
// (slot and generation) and polygon it lies on, and its parent (9,216 or above: none).

#include <cstdint>

struct SearchNode {
    float x;
    float y;
    float z;
    uint16_t tileSlot;
    uint16_t tileGeneration;
    uint16_t polygon;
    uint16_t parent;
    uint8_t flags;
};

struct SearchTree {
    static constexpr int32_t kMaxNodes = 9216;
    static constexpr uint16_t kNoParent = 9216;

    SearchNode nodes[kMaxNodes];
    int32_t count;

    // True when the search reached the node (it is one of the tree's nodes).
    static bool IsReached(const SearchTree* tree, uint16_t node) { return node < tree->count; }
    // Appends a node; kNoParent when the tree is full.
    static uint16_t Add(SearchTree* tree, const SearchNode& node);
};
