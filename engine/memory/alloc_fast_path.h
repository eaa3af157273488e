#pragma once

// What the inline paths of allocation read, apart from the heap classes so that memory.h can
// inline MemAlloc and MemFree without including them: the layout of a block heap's thread
// caches and the steps of its inline take and give.

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/core/thread_pointer.h"
#include "engine/memory/use_share.h"

class BlockHeap;

namespace block_cache {

// The header in front of every block: its class and its offset from the carved start.
constexpr size_t kHeaderBytes = 16;
// Classes 0 to 7 (32 bytes to 4 KB) may be cached.
constexpr int32_t kCachedClasses = 8;
// The largest request, at the least alignment, that a cached class holds.
constexpr size_t kLargestCachedSize = (size_t{32} << (kCachedClasses - 1)) - kHeaderBytes;
// A live block's header says where the block starts: at its offset, or, for a block placed
// right after its header, there, with no offset written.
constexpr uint32_t kBlockMagic = 0x424c4b48u;
constexpr uint32_t kPlainMagic = 0x424c4b50u;

struct FreeNode {
    FreeNode* next;
};

// One thread's spare blocks of one class: the list, and how many more blocks it may take
// before it drains (its limit less what it holds, so that a free tests one count). A cache
// that is not the heap's holds no blocks and has no room, so the inline paths find it out
// with no further test. Atomics: reports read the room from other threads, and a heap that
// lets its caches go clears them from whichever thread does so.
struct ClassCache {
    std::atomic<FreeNode*> head{nullptr};
    std::atomic<int32_t> room{0};
};

// One thread's spare blocks of one heap, and its share of the heap's use. Its size is a
// power of two, so finding a heap's cache is a shift.
struct alignas(256) ThreadCache {
    std::atomic<BlockHeap*> heap{nullptr};
    UseShare share;
    ThreadCache* next = nullptr;  // in the heap's list, guarded by the heap's lock
    int32_t shard = 0;            // where its drained chains go, set as it attaches
    ClassCache classes[kCachedClasses];
};

inline size_t ClassBytes(int32_t cls) {
    return size_t{32} << cls;
}

// The class of a small request: 32 bytes and up, header included.
inline int32_t SmallClass(size_t size) {
    return static_cast<int32_t>(std::bit_width((size + kHeaderBytes - 1) | 31)) - 5;
}

// The header's magic and class as one word. The header is written and read through it, so
// that a free reads what the taking wrote in one piece, straight from the store.
inline uint64_t LiveTag(int32_t cls, uint32_t magic) {
    return uint64_t{static_cast<uint32_t>(cls)} << 32 | magic;
}

// This thread's cache at `place`, found from the thread pointer read anew: a job inlining two
// takes may wait between them and go on on another thread. The empty asm keeps the address in
// one register, which the compiler would otherwise work out anew for every field.
[[gnu::always_inline]] inline ThreadCache& CacheAt(intptr_t place) {
    auto* cache = reinterpret_cast<ThreadCache*>(ThreadPointer() + place);
    asm("" : "+r"(cache));
    return *cache;
}

[[gnu::always_inline]] inline ClassCache& ListOf(ThreadCache& cache, int32_t cls) {
    ClassCache* list = &cache.classes[cls];
    asm("" : "+r"(list));
    return *list;
}

// Whether `block` lies in the range at `base`, past its first header and on a header boundary,
// where `headerSlots` is the number of header boundaries after the first, rounded up. One
// compare: the rotation moves the low bits of a block off that boundary to the top.
[[gnu::always_inline]] inline bool OnHeaderSlot(const void* block, const char* base, uintptr_t headerSlots) {
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(base) - kHeaderBytes;
    return std::rotr(offset, 4) < headerSlots;
}

// Takes `node`, the head of this thread's list of class `cls`, off the list.
[[gnu::always_inline]] inline void TakeKept(ThreadCache& cache, ClassCache& list, int32_t cls,
                                            const FreeNode* node) {
    list.head.store(node->next, std::memory_order_relaxed);
    list.room.store(list.room.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    AddToShare(cache.share, static_cast<int64_t>(ClassBytes(cls)));
}

// Puts a freed block on this thread's list of class `cls`, which had `room` left.
[[gnu::always_inline]] inline void KeepFreed(ThreadCache& cache, ClassCache& list, int32_t cls,
                                             FreeNode* node, int32_t room) {
    node->next = list.head.load(std::memory_order_relaxed);
    list.head.store(node, std::memory_order_relaxed);
    list.room.store(room - 1, std::memory_order_relaxed);
    TakeFromShare(cache.share, static_cast<int64_t>(ClassBytes(cls)));
}

// Hands out `node`, the head of the list, as a block placed right after its header.
[[gnu::always_inline]] inline void* HandOutPlain(ThreadCache& cache, ClassCache& list, int32_t cls,
                                                 FreeNode* node) {
    TakeKept(cache, list, cls, node);
    const uint64_t tag = LiveTag(cls, kPlainMagic);
    std::memcpy(node, &tag, sizeof(tag));
    return reinterpret_cast<char*>(node) + kHeaderBytes;
}

// Keeps `block`, freed with the size of class `cls`, when its header says it is a live block
// of that class placed right after its header; false, doing nothing, otherwise (a fault
// included). The list had `room` left, at least one.
[[gnu::always_inline]] inline bool KeepPlain(ThreadCache& cache, ClassCache& list, int32_t cls, void* block,
                                             int32_t room) {
    auto* header = static_cast<char*>(block) - kHeaderBytes;
    uint64_t tag;
    std::memcpy(&tag, header, sizeof(tag));
    if (tag != LiveTag(cls, kPlainMagic)) [[unlikely]]
        return false;
    // The link overwrites the header's magic: a second free of the block fails the checks.
    KeepFreed(cache, list, cls, reinterpret_cast<FreeNode*>(header), room);
    return true;
}

}  // namespace block_cache
