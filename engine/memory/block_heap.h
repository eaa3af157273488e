#pragma once

// A bucket heap of power-of-two block classes carved from one range.

#include <cstddef>
#include <cstdint>

#include "engine/memory/heap.h"

// A bucket heap: blocks of power-of-two classes carved from one range, each class with a
// free list that reuses its blocks. Buckets 0 to 23 are the classes of 32 bytes to 256 MB;
// larger blocks are counted as further usage.
class BlockHeap : public Heap {
public:
    static constexpr int32_t kBucketCount = 24;

    using Heap::Heap;
    void Init(void* base, size_t size);
    bool InitOverBlock(void* block, size_t size) override;
    // Forgets the range (the memory stays with its owner).
    void Release();

    uint64_t Capacity() const;
    // The highest offset ever carved.
    uint64_t HighWater() const;
    uint64_t BucketUsage(int32_t bucket) const;
    uint64_t FurtherUsage() const;
    size_t FreeBlockCount(int32_t bucket) const;

protected:
    static constexpr int32_t kClassCount = 48;
    // The header in front of every block: its class and its offset from the carved start.
    static constexpr size_t kHeaderBytes = 16;

    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;
    void DoForget() override;

    // Room a derived kind keeps in front of the block header.
    virtual size_t ExtraHeaderBytes() const { return 0; }
    virtual void OnBlockTaken(char* user, size_t size, std::source_location loc) {
        (void)user, (void)size, (void)loc;
    }
    virtual void OnBlockGiven(char* user) { (void)user; }

private:
    struct FreeNode {
        FreeNode* next;
    };
    static size_t ClassBytes(int32_t cls) { return size_t{32} << cls; }

    uint64_t capacity_ = 0;
    uint64_t highWater_ = 0;
    uint64_t bucketUsage_[kBucketCount] = {};
    uint64_t furtherUsage_ = 0;
    size_t carved_ = 0;
    size_t freeCounts_[kClassCount] = {};
    FreeNode* freeLists_[kClassCount] = {};
};
