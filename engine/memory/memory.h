#pragma once

// Engine memory: allocators registered by heap id (0 to 113), a current heap per thread
// (HeapScope), and allocation from the current or a tagged heap.

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/memory/alloc_fast_path.h"

// What an allocator can say of a block: a free asks it to find the block's owner.
enum class BlockOwnership {
    kUnknown,  // the allocator cannot tell its blocks from others
    kMine,
    kNotMine,
};

class AllocatorTracker;

// An allocator the registry can hold. Each heap kind (engine/memory/heap.h) implements it.
class Allocator {
public:
    virtual ~Allocator() = default;
    // Returns a block of at least `size` bytes aligned to `alignment` (a power of two), or null.
    virtual void* Alloc(size_t size, size_t alignment) = 0;
    virtual void Free(void* block, size_t size, size_t alignment) = 0;
    virtual const char* Name() const { return "heap"; }
    // Bytes handed out and not yet freed.
    virtual size_t BytesInUse() const { return 0; }
    // Bytes the heap holds from the system (reserved and committed).
    virtual size_t BytesReserved() const { return 0; }
    virtual size_t PeakBytesInUse() const { return 0; }
    // Per-frame turnover (a frame heap rewinds here); most heaps have none.
    virtual void EndFrame() {}

    // Heap operations the game layer calls; the heap kinds (engine/memory/heap.h) give them a body.
    // Forgets the heap's memory: it hands out nothing until initialised again.
    virtual void Destroy() {}
    // `budget` below 0 means no limit on the bytes in use.
    virtual void Configure(bool fixedStep, int32_t minimumAlignment, int64_t budget) {
        (void)fixedStep, (void)minimumAlignment, (void)budget;
    }
    // Verifies the heap's own bookkeeping; a broken heap is a failed check.
    virtual bool Check() { return true; }
    virtual void* Allocate(size_t size, size_t alignment,
                           std::source_location loc = std::source_location::current()) {
        (void)loc;
        return Alloc(size, alignment);
    }
    // Whether `block` lies in this allocator's memory. Takes no lock: a free calls it on
    // the current heap before anything else.
    virtual BlockOwnership Claims(const void* block) const {
        (void)block;
        return BlockOwnership::kUnknown;
    }
    // Frees `block` and returns true when this allocator claims it (Claims says kMine);
    // returns false, doing nothing, otherwise. A free tries the current heap this way first.
    virtual bool FreeIfMine(void* block, size_t size, size_t alignment) {
        if (Claims(block) != BlockOwnership::kMine) return false;
        Free(block, size, alignment);
        return true;
    }
    // This allocator when `address` lies in its memory, else null.
    virtual void* Query(uintptr_t address) {
        (void)address;
        return nullptr;
    }
    virtual uint64_t GetStatistic() const { return PeakBytesInUse(); }
    // The byte a developer sets to mark this heap in the next memory report; null when none.
    virtual uint8_t* GetMarkFlag() { return nullptr; }
    // The tracker a developer selects to watch this heap; null for an allocator without one.
    virtual AllocatorTracker* GetTracker() { return nullptr; }
    virtual bool InitOverBlock(void* block, size_t size) {
        (void)block, (void)size;
        return false;
    }
    // Gives everything back at once (a frame heap between frames).
    virtual void Reset() {}
    // Called once when the game has finished loading.
    virtual void EndLoading() {}
};

// The process's default heap (the C++ free store, and a block heap of its own for small blocks):
// current when no scope was pushed. It counts its use per thread and sums the counts when asked:
// small blocks by their block class, as a block heap does, the free store's by the bytes asked
// for. Its peak adds the two parts' peaks, so it is never below the true one; each part's is
// exact while one thread allocates, and across threads judged from each thread's own high mark.
Allocator* GetDefaultAllocator();

constexpr int32_t kHeapIdCount = 114;  // ids 0 to 113

namespace HeapRegistry {

// Registers `allocator` under *id, or removes the entry when null. An id outside 0..113
// is a failed check.
void Register(const int32_t* id, Allocator* allocator);
// The allocator under *id or null (null too, after a failed check, for an id out of range).
Allocator* Get(const int32_t* id);
// Per-frame turnover of the heaps that ask for it.
void EndFrame();
void Reset();

struct CheckCounts {
    int32_t heaps;  // each heap once, under however many ids it sits
    int32_t sound;
};
// Asks every registered heap to check its own bookkeeping (a broken one is a failed check).
CheckCounts CheckAll();

}  // namespace HeapRegistry

namespace HeapScope {

// Makes the heap under *id current on this thread until the matching Pop; scopes nest.
void Push(const int32_t* id, std::source_location loc = std::source_location::current());
// Makes the heap object itself current: for a heap that has no id (the loading heap).
void Push(Allocator* heap, std::source_location loc = std::source_location::current());
// Makes current a heap whose range no process-wide table lists (a heap over a block of another,
// made current by this one scope alone): while it is pushed, a free on this thread, or in this
// job, finds its blocks through the scope.
void PushUnlisted(Allocator* heap, std::source_location loc = std::source_location::current());
void Pop();
// The current heap of this thread (the default heap when no scope is pushed, or when the
// pushed id has nothing registered).
Allocator* Current();
int32_t CurrentId();  // -1 when no scope is pushed, or when the pushed scope names a heap object

}  // namespace HeapScope

// A tag record: its first word is the heap id.
struct HeapTag {
    int32_t heapId;
    int32_t reserved;
};

// A free goes to the heap that owns the block, whatever scope is current: the current (or
// tagged) heap when it claims the block, else the heap whose range holds it, else the
// free-store heap named in the block's header. An allocator that cannot tell its blocks
// from others takes what no heap claims while it is current. A block no heap owns is a
// failed check and is not freed. Pass the size and alignment the block was taken with.
// A block of a current block heap's thread cache is taken and given back inline, with no call.
[[gnu::always_inline]] inline void* MemAlloc(size_t size) {
    return heap_scope_detail::AllocFromCurrent(size, heap_scope_detail::kLeastAlignment);
}
[[gnu::always_inline]] inline void MemFree(void* block, size_t size) {
    heap_scope_detail::FreeToCurrent(block, size, heap_scope_detail::kLeastAlignment);
}
[[gnu::always_inline]] inline void* MemAllocAligned(size_t size, size_t alignment) {
    return heap_scope_detail::AllocFromCurrent(size, alignment);
}
[[gnu::always_inline]] inline void MemFreeAligned(void* block, size_t size, size_t alignment) {
    heap_scope_detail::FreeToCurrent(block, size, alignment);
}
void* MemAllocTagged(size_t size, const HeapTag* tag);
void* MemAllocTaggedAligned(size_t size, const HeapTag* tag, size_t alignment);
void MemFreeTagged(void* block, size_t size, const HeapTag* tag, size_t alignment = 16);
