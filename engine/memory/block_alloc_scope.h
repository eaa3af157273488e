#pragma once

// An allocation scope over a block the caller owns: while it is open, allocations from the
// current heap of this thread are carved from the block in order, so the first allocation
// sits at the block's start. The blocks stay the owner's: nothing carved is freed one by one.
// Opening and closing one takes no lock: a free finds the scope's blocks through the scope itself.

#include <cstddef>
#include <source_location>

#include "engine/memory/linear_heap.h"

struct BlockAllocScope {
    LinearHeap heap{"block scope"};
    bool open = false;

    // Makes the block the current heap; a null block or a size of 0 opens nothing.
    static void Begin(BlockAllocScope* scope, void* block, size_t size,
                      std::source_location loc = std::source_location::current());
    static void End(BlockAllocScope* scope);
    // Bytes carved from the block so far.
    static size_t Used(const BlockAllocScope* scope);
};
