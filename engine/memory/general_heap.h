#pragma once

// The general-purpose heaps: free-list heaps over one range, and one over the C++ free store.

#include <cstddef>

#include "engine/memory/heap.h"

// A general-purpose heap over one range: address-ordered free list, first fit, neighbours
// merged on free. Initialised with Init(base, size) like a linear heap.
class GeneralHeap : public Heap {
public:
    using Heap::Heap;
    void Init(void* base, size_t size);
    size_t FreeChunkCount() const;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;

private:
    struct FreeChunk {
        size_t size;
        FreeChunk* next;
    };
    void InsertFree(char* start, size_t size);

    FreeChunk* freeList_ = nullptr;
};

// The start-up heap: it remembers its peak at the end of loading.
class GeneralHeapA : public GeneralHeap {
public:
    using GeneralHeap::GeneralHeap;
    void EndLoading() override;
    size_t LoadingPeakBytes() const;

private:
    size_t loadingPeak_ = 0;
};

class GeneralHeapB : public GeneralHeap {
public:
    using GeneralHeap::GeneralHeap;
};

// A general heap over the C++ free store: it needs no memory source of its own.
class GeneralHeapC : public Heap {
public:
    explicit GeneralHeapC(const char* name = nullptr);
    ~GeneralHeapC() override;
    void Destroy() override;

protected:
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoOwns(const void* block) const override;
    bool DoClaims(const void* block) const override { return DoOwns(block); }
    void DoForget() override;

private:
    struct Node;
    Node* live_ = nullptr;
};
