#pragma once

// A heap that hands out the default heap's memory but refuses one chosen allocation, so a
// test can make any single allocation of a sequence fail.

#include <cstddef>
#include <cstdint>

#include "engine/memory/memory.h"

class FailingHeap : public Allocator {
public:
    // Refuses the n-th allocation from now (1 is the next); 0 refuses none.
    void FailAllocation(int32_t n) {
        failAt = n;
        count = 0;
    }
    void* Alloc(size_t size, size_t alignment) override {
        if (++count == failAt) return nullptr;
        return GetDefaultAllocator()->Alloc(size, alignment);
    }
    void Free(void* block, size_t size, size_t alignment) override {
        GetDefaultAllocator()->Free(block, size, alignment);
    }

    int32_t failAt = 0;
    int32_t count = 0;
};

// Makes the heap current for its lifetime.
class ScopedHeap {
public:
    explicit ScopedHeap(Allocator* heap) { HeapScope::Push(heap); }
    ~ScopedHeap() { HeapScope::Pop(); }
    ScopedHeap(const ScopedHeap&) = delete;
    ScopedHeap& operator=(const ScopedHeap&) = delete;
};
