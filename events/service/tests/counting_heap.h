#pragma once

// Heap 106 for the tests of the deferred queue: counts the blocks it hands out and takes
// back, and the resets it is asked for.

#include "engine/memory/memory.h"

class CountingHeap final : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        if (refuseAfter == 0) return nullptr;
        if (refuseAfter > 0) --refuseAfter;
        ++blocks;
        return GetDefaultAllocator()->Alloc(size, alignment);
    }
    void Free(void* block, size_t size, size_t alignment) override {
        --blocks;
        GetDefaultAllocator()->Free(block, size, alignment);
    }
    void Reset() override { ++resets; }
    int blocks = 0;
    int resets = 0;
    int refuseAfter = -1;  // blocks it still hands out before it refuses (-1: never refuses)
};
