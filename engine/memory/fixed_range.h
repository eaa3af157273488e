#pragma once

// The fixed address ranges the start-up binds its big heaps to.

#include <cstdint>
#include <mutex>

// Fixed address ranges: eight reserved ranges named by the heap they back.
enum FixedRangeId : int32_t {
    kRangeHeap6,
    kRangeHeap9,
    kRangeHeap5,
    kRangeHeap8,
    kRangeHeap10,
    kRangeHeap12,
    kRangeHeap11,
    kRangeHeap13,
    kFixedRangeCount,
};

class FixedRange {
public:
    // Reserved on first call; null when the size is 0 or the reservation fails.
    void* Base();
    uint32_t SizeMb() const;
    // Before the first Base only.
    void SetSizeMb(uint32_t sizeMb);
    void Release();

private:
    std::mutex mutex_;
    void* base_ = nullptr;
    uint32_t sizeMb_ = 0;
    friend FixedRange* GetFixedRange(FixedRangeId id);
};

FixedRange* GetFixedRange(FixedRangeId id);
void ReleaseFixedRanges();
