/*
 * Appends nodes to a fixed array, returning each new node's index.
 */
#include "engine/navigation/search_tree.h"

uint16_t SearchTree::Add(SearchTree* tree, const SearchNode& node) {
    if (tree->count >= kMaxNodes) return kNoParent;
    tree->nodes[tree->count] = node;
    return static_cast<uint16_t>(tree->count++);
}
