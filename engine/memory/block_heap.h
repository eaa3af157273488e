#pragma once

// A bucket heap of power-of-two block classes carved from one range.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/memory/heap.h"

// A bucket heap: blocks of power-of-two classes carved from one range, each class with a
// free list that reuses its blocks. Buckets 0 to 23 are the classes of 32 bytes to 256 MB;
// larger blocks are counted as further usage.
//
// Each thread keeps a few spare blocks of the small classes in a cache of its own, so that
// taking and giving back a block takes no lock: a thread goes to the shared lists under the
// heap's lock only to refill or drain its cache, and to carve new blocks. A block freed on
// another thread than the one that took it goes to the freeing thread's cache. Reports of
// use add the threads' shares (see engine/memory/use_share.h); free-block counts include
// the cached blocks.
class BlockHeap : public Heap {
public:
    static constexpr int32_t kBucketCount = 24;
    // Heaps that may keep thread caches at once; a further heap takes its blocks under its lock.
    static constexpr int32_t kCacheTableSize = 128;

    BlockHeap() : BlockHeap(nullptr) {}
    explicit BlockHeap(const char* name);
    ~BlockHeap() override;

    // The fast paths: a small block of this thread's cache taken or given back with no lock
    // and no call; anything else goes through the checked paths of the base.
    void* Alloc(size_t size, size_t alignment) final;
    void Free(void* block, size_t size, size_t alignment) final;
    // A block in the heap's range is its own (its header decides whether it is live).
    bool FreeIfMine(void* block, size_t size, size_t alignment) final;

    void Init(void* base, size_t size);
    bool InitOverBlock(void* block, size_t size) override;
    // Forgets the range (the memory stays with its owner).
    void Release();
    void Destroy() override;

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

    void* TakeBlock(size_t size, size_t alignment, std::source_location loc) override;
    void GiveBlock(void* block) override;
    size_t UseLocked() const override;
    size_t PeakLocked() const override;
    void* DoAlloc(size_t size, size_t alignment, std::source_location loc, size_t* taken) override;
    size_t DoFree(void* block) override;
    bool DoCheck() const override;
    void DoForget() override;

    // False for a kind that records every block under the lock: it keeps no thread caches.
    virtual bool CachesBlocks() const { return true; }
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
    struct ThreadCache;
    friend struct ThreadCacheRelease;

    // Classes 0 to 7 (32 bytes to 4 KB) may be cached.
    static constexpr int32_t kCachedClasses = 8;
    static size_t ClassBytes(int32_t cls) { return size_t{32} << cls; }
    // The largest request, at the least alignment, that a cached class holds.
    static constexpr size_t kLargestCachedSize = (size_t{32} << (kCachedClasses - 1)) - kHeaderBytes;

    // The class that holds `size` bytes at `alignment`; -1 when none does.
    int32_t ClassFor(size_t size, size_t alignment) const {
        const size_t slack = alignment > kHeaderBytes ? alignment - kHeaderBytes : 0;
        if (size > SIZE_MAX / 4 - front_ - slack) return -1;
        const size_t need = size + front_ + slack;
        const int32_t cls = need <= ClassBytes(0) ? 0 : static_cast<int32_t>(std::bit_width(need - 1)) - 5;
        return cls < kClassCount ? cls : -1;
    }
    // A free block start of class `cls` from the shared list, or freshly carved; lock held.
    char* TakeStartLocked(int32_t cls);
    char* PlaceBlock(char* start, int32_t cls, size_t size, size_t alignment, std::source_location loc);
    // The class of a live block and where it starts; -1 (after a failed check) when it is not live.
    int32_t LiveClass(void* block, char** start) const;
    void PutStartLocked(char* start, int32_t cls);

    bool Cached(int32_t cls) const { return cls >= 0 && cls < kCachedClasses && cacheLimits_[cls] != 0; }
    // This thread's cache of this heap, attached on first use; null while the thread ends.
    ThreadCache* CacheOfThisThread();
    ThreadCache* AttachThisThread();
    bool RefillCache(ThreadCache& cache, int32_t cls);
    void DrainCache(ThreadCache& cache, int32_t cls);
    void FlushShareLocked(ThreadCache& cache);
    // At the end of a thread: its cached blocks go back to the shared lists.
    void ReturnCache(ThreadCache& cache);
    // The heap forgets every thread's cache (its memory is being rebound or dropped).
    void DetachCaches();
    int64_t SignedUseLocked() const;

    // This thread's caches, by the heaps' places. Kept in the thread's own storage so that
    // finding one is a single load from the thread pointer. The last place belongs to no heap:
    // a heap that found no place of its own looks there and never finds its cache.
    static thread_local ThreadCache threadCaches_[kCacheTableSize + 1];
    static thread_local bool threadCachesStarted_;
    static thread_local bool threadCachesEnded_;

    uint64_t capacity_ = 0;
    uint64_t highWater_ = 0;
    uint64_t bucketUsage_[kBucketCount] = {};
    uint64_t furtherUsage_ = 0;
    size_t carved_ = 0;
    size_t freeCounts_[kClassCount] = {};
    FreeNode* freeLists_[kClassCount] = {};

    size_t front_ = kHeaderBytes;  // the block header and the room a derived kind keeps
    int32_t cacheIndex_;           // the heap's place in every thread's cache table; -1 when none is left
    int32_t cachePlace_;           // cacheIndex_, or the place of no heap
    uint32_t cacheLimits_[kCachedClasses] = {};  // spare blocks a thread may keep, set at Init
    ThreadCache* caches_ = nullptr;              // the threads' caches of this heap, guarded by the lock
    int64_t flushedUse_ = 0;                     // the threads' shares moved here, guarded by the lock
};
