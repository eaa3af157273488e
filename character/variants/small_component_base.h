#pragma once

// The base of the small graph nodes a character variant's graph carries: a graph node of the
// carrier's node kind with its slot index, -1 until the graph places it. The carrier's own node
// type adds nothing to it.

#include <cstdint>

#include "engine/animation/graph_node.h"

class SmallComponentBase : public GraphNode {
public:
    static constexpr uint64_t kDefaultGraph = 0x9a7ce19baa54c278;
    // The word every node starts its second field with.
    static constexpr uint32_t kDefaultWord = 1;

    uint32_t firstWord = 0;
    uint32_t defaultWord = kDefaultWord;
    uint64_t graphName = kDefaultGraph;  // the node kind
    uint32_t thirdWord = 0;
    uint64_t words[2] = {};
    int32_t slotIndex = -1;
    uint64_t lastWord = 0;
};

// The node type the carrier's animation set-up names by its node kind: built by the type
// registry from its hash, in given memory (not cleared) or in zero-filled 32-byte aligned memory.
class CarrierAnimNode : public SmallComponentBase {
public:
    static constexpr uint64_t kTypeHash = 0xb027d1874aa788cd;
    static constexpr uint32_t kRegistrationSize = 288;
    static constexpr size_t kNodeAlignment = 32;
    static ClassDescriptor* Descriptor();
    static void* Create(void* argument, void* memory);
    static void operator delete(void* block, size_t size) { MemFreeAligned(block, size, kNodeAlignment); }
    static void operator delete(void*, void*) {}
};
