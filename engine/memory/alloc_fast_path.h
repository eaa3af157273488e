#pragma once

// What the inline paths of allocation read, apart from the heap classes so that memory.h can
// inline MemAlloc and MemFree without including them: the layout of a block heap's thread
// caches and the steps of its inline take and give, and the heap scopes with the current heap
// resolved into what those steps need.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <source_location>
#include <typeinfo>

#include "engine/core/thread_pointer.h"
#include "engine/jobs/job_local.h"
#include "engine/memory/use_share.h"

class Allocator;
class BlockHeap;

namespace block_cache {

// The header in front of every block: its class and its offset from the carved start.
constexpr size_t kHeaderBytes = 16;
// A block of class c holds 16 << c bytes after its header, so that a request of a power of two
// and its header fill a block, where classes of powers of two would take one twice its size.
// Classes 0 to 10 (requests of 16 bytes to 16 KB) may be cached: requests of 4 KB and 8 KB, of
// classes 8 and 9, are common enough that the heap's lock would be their cost.
constexpr int32_t kCachedClasses = 11;
// The largest request, at the least alignment, that a cached class holds.
constexpr size_t kLargestCachedSize = size_t{16} << (kCachedClasses - 1);
// A live block's header says where the block starts: at its offset, or, for a block placed
// right after its header (or right after a call-site record and its header), there, with no
// offset written.
constexpr uint32_t kBlockMagic = 0x424c4b48u;
constexpr uint32_t kPlainMagic = 0x424c4b50u;
constexpr uint32_t kSiteMagic = 0x424c4b53u;

struct FreeNode {
    FreeNode* next;
};

// The bottom of a stack of spare blocks that holds none: a null below the first place, so that a
// take finds an empty stack with the one load it makes anyway.
inline constinit FreeNode* const kNoBlocks[1] = {nullptr};

// One thread's spare blocks of one class: a stack of their addresses, and where its limit ends.
// The stack keeps the addresses apart from the blocks, so that a take waits for no block's line
// and a drain hands blocks on without following links; the free tests its top against the end,
// so that neither keeps a count. A cache that is not the heap's holds no blocks and has no room,
// so the inline paths find it out with no further test. Atomics: reports read the stacks from
// other threads, and a heap that lets its caches go clears them from whichever thread does so.
struct ClassCache {
    // One past the last block; the place below the first holds null.
    std::atomic<FreeNode**> top{const_cast<FreeNode**>(kNoBlocks + 1)};
    // The place past the last a free fills: the stack has room while its top lies below.
    std::atomic<FreeNode**> full{const_cast<FreeNode**>(kNoBlocks + 1)};
};

// Whether a free may put a block at `top`, in a stack that ends at `full`.
[[gnu::always_inline]] inline bool HasRoom(FreeNode* const* top, FreeNode* const* full) {
    return reinterpret_cast<uintptr_t>(top) < reinterpret_cast<uintptr_t>(full);
}

// One thread's spare blocks of one heap, and its share of the heap's use. Its size is a
// power of two, so finding a heap's cache is a shift.
struct alignas(256) ThreadCache {
    std::atomic<BlockHeap*> heap{nullptr};
    UseShare share;
    ThreadCache* next = nullptr;  // in the heap's list, guarded by the heap's lock
    int32_t shard = 0;            // where its drained runs go, set as it attaches
    ClassCache classes[kCachedClasses];
};

constexpr size_t ClassBytes(int32_t cls) {
    return (size_t{16} << cls) + kHeaderBytes;
}

// ClassBytes of a cached class, as the inline take and give count it: one load from a table,
// where the shift and the add take a micro-op more on each call.
[[gnu::always_inline]] inline size_t CachedClassBytes(int32_t cls) {
    static constexpr auto kBytes = [] {
        std::array<size_t, kCachedClasses> bytes{};
        for (int32_t c = 0; c < kCachedClasses; ++c) bytes[c] = ClassBytes(c);
        return bytes;
    }();
    return kBytes[cls];
}

// The class of a request of 1 byte to kLargestCachedSize at the least alignment. The low bits
// set keep the scanned word above 0, so the scan needs no branch for a request of 16 bytes or less.
constexpr int32_t SmallClass(size_t size) {
    return static_cast<int32_t>(std::bit_width((size - 1) | 15)) - 4;
}

// Whether `cls`, SmallClass of a request, is cached: whether a cached class holds the request at
// the least alignment. A request of 0 bytes has none, so the checked paths take it. Told by the
// class the inline paths work out anyway: a test of the size keeps size - 1 in a register of its
// own, which a caller's loop spills and loads again on every take and give.
[[gnu::always_inline]] inline bool CachedClass(int32_t cls) {
    return static_cast<uint32_t>(cls) < kCachedClasses;
}
static_assert(SmallClass(0) >= kCachedClasses && SmallClass(1) == 0);
static_assert(SmallClass(kLargestCachedSize) == kCachedClasses - 1 &&
              SmallClass(kLargestCachedSize + 1) == kCachedClasses);

// The header's magic and class as one word. The header is written and read through it, so
// that a free reads what the taking wrote in one piece, straight from the store.
inline uint64_t LiveTag(int32_t cls, uint32_t magic) {
    return uint64_t{static_cast<uint32_t>(cls)} << 32 | magic;
}

// A place (an offset from the thread pointer to a cache, which is even) with this bit set is one
// of a kind that keeps call sites, whose cache lies at the place without it: the inline paths
// test a bit of the place they load anyway, so that the plain take and give load nothing more.
constexpr intptr_t kSitesMark = 1;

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

// Takes the block below `top`, the top of this thread's stack of class `cls`, off the stack.
[[gnu::always_inline]] inline void TakeKept(ThreadCache& cache, ClassCache& list, int32_t cls,
                                            FreeNode** top) {
    list.top.store(top - 1, std::memory_order_relaxed);
    AddToShare(cache.share, static_cast<int64_t>(CachedClassBytes(cls)));
}

// Puts a freed block at `top`, the top of this thread's stack of class `cls`, which has room left.
[[gnu::always_inline]] inline void KeepFreed(ThreadCache& cache, ClassCache& list, int32_t cls,
                                             FreeNode** top, FreeNode* node) {
    *top = node;
    list.top.store(top + 1, std::memory_order_relaxed);
    TakeFromShare(cache.share, static_cast<int64_t>(CachedClassBytes(cls)));
}

// Bytes a free block's links take at its start.
constexpr size_t kFreeLinkBytes = 24;

// What a kind that keeps call sites keeps at the start of each block, after the links of a
// free block; the block's header follows it. The class is written once, as the block is carved;
// the site and size as it is taken, the site last, so that a walk that finds a site finds the
// block live; a block is free while its site is 0. Atomics, as a walk may read a record while its
// block changes hands on another thread.
struct SiteRecord {
    unsigned char freeLinks[kFreeLinkBytes];
    std::atomic<int32_t> cls;
    std::atomic<uintptr_t> site;  // SiteWord of the call site; 0 while the block is free
    std::atomic<size_t> size;
};

// A call site as one word a record keeps: the bits of its std::source_location, which is one
// pointer to the location's static record in the standard libraries this builds with.
static_assert(sizeof(std::source_location) == sizeof(uintptr_t));
[[gnu::always_inline]] inline uintptr_t SiteWord(std::source_location loc) {
    return std::bit_cast<uintptr_t>(loc);
}

// The call site a block taken through Alloc, which names none, is recorded with (the heaps'
// own, engine/memory/heap.cpp); never one whose word is 0.
extern const std::source_location g_allocSite;

// Records a taken block's call site and size, the site last, so that a walk that finds the site
// finds the size with it. `site` is never 0.
[[gnu::always_inline]] inline void RecordSite(SiteRecord* record, uintptr_t site, size_t size) {
    record->size.store(size, std::memory_order_relaxed);
    record->site.store(site, std::memory_order_release);
}

// Hands out `node`, the block below `top`, as a block placed right after its header.
[[gnu::always_inline]] inline void* HandOutPlain(ThreadCache& cache, ClassCache& list, int32_t cls,
                                                 FreeNode** top, FreeNode* node) {
    TakeKept(cache, list, cls, top);
    const uint64_t tag = LiveTag(cls, kPlainMagic);
    std::memcpy(node, &tag, sizeof(tag));
    return reinterpret_cast<char*>(node) + kHeaderBytes;
}

// The header in front of `block`, a block the inline give keeps. Worked out as a number and hidden
// from the compiler: for a caller's own buffer, which the range test already sends elsewhere, it
// would warn of a header out of its bounds. One value, so that the give keeps one register for the
// header it tests and the block it keeps.
[[gnu::always_inline]] inline char* HeaderOf(void* block) {
    uintptr_t header = reinterpret_cast<uintptr_t>(block) - kHeaderBytes;
    asm("" : "+r"(header));
    return reinterpret_cast<char*>(header);
}

// The tag word a header starts with.
[[gnu::always_inline]] inline uint64_t TagAt(const char* header) {
    uint64_t tag;
    std::memcpy(&tag, header, sizeof(tag));
    return tag;
}

// Keeps `block`, a block in the heap's range freed with the size of class `cls`, when the stack
// has room left and the block's header says it is a live block of that class placed right
// after its header; false, doing nothing, otherwise (a fault included). The room comes first, in
// a test of its own: tested with the header, the stack's end stayed live across the header's
// load, in a register a caller's loop had to spill.
[[gnu::always_inline]] inline bool KeepPlain(ThreadCache& cache, ClassCache& list, int32_t cls, void* block) {
    FreeNode** top = list.top.load(std::memory_order_relaxed);
    if (!HasRoom(top, list.full.load(std::memory_order_relaxed))) [[unlikely]]
        return false;
    char* header = HeaderOf(block);
    if (TagAt(header) != LiveTag(cls, kPlainMagic)) [[unlikely]]
        return false;
    // The tag of no live block: a second free of the block fails the checks.
    constexpr uint64_t kFreeTag = 0;
    std::memcpy(header, &kFreeTag, sizeof(kFreeTag));
    KeepFreed(cache, list, cls, top, reinterpret_cast<FreeNode*>(header));
    return true;
}

// The inline take and give of a kind that keeps call sites, whose blocks start with a record of
// kSiteRoom bytes, the header after it. A fixed room, so that a block's class comes from its size
// alone, as a plain block's does.
constexpr size_t kSiteRoom = (sizeof(SiteRecord) + kHeaderBytes - 1) / kHeaderBytes * kHeaderBytes;

// The class of a small request of such a kind, as that of a request of a byte at least: a
// request of 0 bytes falls in the table's first step, with those of 1 to 16 bytes.
[[gnu::always_inline]] inline int32_t ClassWithRecord(size_t size) {
    // Every class boundary is a multiple of 16 bytes past the record, so a table by that step is
    // exact; a bit scan costs several micro-ops here, which the compiler cannot hoist out of a
    // caller's loop from behind the branch on the kind that reaches this.
    constexpr size_t kStep = 16;
    static_assert(kSiteRoom % kStep == 0);
    constexpr size_t kSteps = (kLargestCachedSize - kSiteRoom) / kStep + 1;
    static constexpr auto kClasses = [] {
        std::array<uint8_t, kSteps> classes{};
        for (size_t i = 0; i < kSteps; ++i)
            classes[i] = static_cast<uint8_t>(SmallClass(std::max<size_t>(i * kStep, 1) + kSiteRoom));
        return classes;
    }();
    return kClasses[(size + kStep - 1) / kStep];
}

// Takes a block of `size` bytes off this thread's stack in `cache`, its record naming Alloc's
// site and the size; null when no cached class holds it or the stack is empty. The header needs
// no write: a free block of such a kind keeps the tag of a block placed right after its record
// (see GiveWithSite), so only the record changes.
[[gnu::always_inline]] inline void* TakeWithSite(ThreadCache& cache, size_t size) {
    if (size > kLargestCachedSize - kSiteRoom) [[unlikely]]
        return nullptr;
    const int32_t cls = ClassWithRecord(size);
    ClassCache& list = ListOf(cache, cls);
    FreeNode** top = list.top.load(std::memory_order_relaxed);
    FreeNode* node = top[-1];
    if (!node) [[unlikely]]
        return nullptr;
    TakeKept(cache, list, cls, top);
    char* start = reinterpret_cast<char*>(node);
    // A request of 0 bytes is recorded as such; the heap's walk reads it as the byte the class holds.
    RecordSite(reinterpret_cast<SiteRecord*>(start), SiteWord(g_allocSite), size);
    return start + kSiteRoom + kHeaderBytes;
}

// Keeps `block`, a block in the heap's range freed with `size`, on this thread's stack in `cache`
// when the stack has room left, the header says it is a block of the size's class placed right
// after its record, and the record says it is live; false, doing nothing, otherwise (a fault
// included). The record is read only once the header says it lies in front of the block.
[[gnu::always_inline]] inline bool GiveWithSite(ThreadCache& cache, void* block, size_t size) {
    if (size > kLargestCachedSize - kSiteRoom) [[unlikely]]
        return false;
    const int32_t cls = ClassWithRecord(size);
    ClassCache& list = ListOf(cache, cls);
    FreeNode** top = list.top.load(std::memory_order_relaxed);
    if (!HasRoom(top, list.full.load(std::memory_order_relaxed))) [[unlikely]]
        return false;
    char* header = HeaderOf(block);
    if (TagAt(header) != LiveTag(cls, kSiteMagic)) [[unlikely]]
        return false;
    char* start = header - kSiteRoom;
    auto* record = reinterpret_cast<SiteRecord*>(start);
    // One store marks the block free, for a second free and for the walk alike; the header stays.
    if (record->site.load(std::memory_order_relaxed) == 0) [[unlikely]]
        return false;
    record->site.store(0, std::memory_order_relaxed);
    KeepFreed(cache, list, cls, top, reinterpret_cast<FreeNode*>(start));
    return true;
}

}  // namespace block_cache

namespace heap_scope_detail {

constexpr int32_t kMaxHeapScopeDepth = 64;
// The alignment of a block asked for with none (kMinAlignment, engine/memory/address_space.h).
constexpr size_t kLeastAlignment = 16;

// A thread's or a job's heap scopes. A scope names a heap id, or (id -1) a heap object. `top`
// is the innermost scope made ready for every allocation and free: the heap object itself, or,
// with its low bit set, the registry entry of its id; 0 when no scope is pushed. The heap it
// names is resolved once and kept, with the generation it was read at; the inline paths read
// only the first words. All zeros is the empty state: a job's storage starts so.
struct HeapScopeStack {
    uint64_t generation = 0;  // of the heaps (see ScopesShared) at resolution; 0 when not resolved
    // From the thread pointer to the caches the inline take and give look in: the current block
    // heap's own, or the place of no heap, whose stacks hold nothing and have no room, when the
    // current heap is no block heap or does not hand blocks out plainly. With kSitesMark set for
    // a current block heap that keeps a call-site record in front of each block's header, which
    // the inline take and give write and clear.
    intptr_t takePlace = 0;
    intptr_t givePlace = 0;
    // The current block heap's range as its inline give tests it; no slots for any other heap.
    const char* rangeBase = nullptr;
    uintptr_t headerSlots = 0;

    BlockHeap* block = nullptr;  // `current` as a block heap
    Allocator* current = nullptr;
    uintptr_t top = 0;
    const std::type_info* lastType = nullptr;  // the kind `lastIsBlock` was worked out for
    bool lastIsBlock = false;
    int32_t depth = 0;
    int32_t ids[kMaxHeapScopeDepth] = {};
    Allocator* heaps[kMaxHeapScopeDepth] = {};
    uint64_t unlisted = 0;  // a bit for each depth whose heap was pushed unlisted
};

// The scopes of a thread that runs no job, at a fixed offset from the thread pointer: found with
// no load. Only calls that never wait reach it, so no address of it is kept across a move. The
// words the inline paths read lie where a thread cache keeps no stack, at the same place from a
// cache's start: every take and give stores to a stack, and a load that lies a multiple of 4 KB
// from a store not yet written waits for it as if both were one address.
struct alignas(sizeof(block_cache::ThreadCache)) ThreadScopes {
    static constexpr size_t kApart = offsetof(block_cache::ThreadCache, classes) +
                                     sizeof(block_cache::ClassCache) * block_cache::kCachedClasses;
    unsigned char apart[kApart] = {};
    HeapScopeStack stack;
};
static_assert(ThreadScopes::kApart + offsetof(HeapScopeStack, block) <= sizeof(block_cache::ThreadCache),
              "the words the inline paths read fit in the rest of a cache's size after its lists");
[[gnu::tls_model("initial-exec")]] extern constinit thread_local ThreadScopes t_threadScopes;

// What every allocation and free reads of the scopes' shared state, on a line of its own. The
// generation is bumped after every change to the registry, and to a heap's range or to whether
// it hands blocks out plainly, so that a scope stack knows its resolved heap still stands; it
// starts above 0, so that a stack's zero-filled state resolves on first use. The slot is the
// scopes' in a job's storage once registered, else -1, which lies past any job's zeroed bytes,
// so that a job asks the job system.
struct alignas(64) ScopesShared {
    std::atomic<uint64_t> generation{1};
    std::atomic<JobLocalSlot> slot{-1};
};
extern constinit ScopesShared g_scopesShared;

// Called by a heap whose range, or whether it hands blocks out plainly, has changed.
void NoteHeapChanged();

// Everything the inline paths do not take, from the start: no scopes found inline (`scopes`
// null), scopes not resolved since the heaps last changed, a current heap that is no block heap,
// an empty or full cache, a block of another heap or a fault.
[[gnu::noinline]] void* AllocOffInlinePath(HeapScopeStack* scopes, size_t size, size_t alignment);
[[gnu::noinline]] void FreeOffInlinePath(HeapScopeStack* scopes, void* block, size_t size, size_t alignment);

// This thread's own scopes, from the thread pointer read for the call. Their offset from it is
// the same on every thread, and the compiler makes it a constant: no second read of the pointer.
[[gnu::always_inline]] inline HeapScopeStack* ThreadScopesAt(const char* thread) {
    const intptr_t offset = reinterpret_cast<intptr_t>(&t_threadScopes.stack) -
                            reinterpret_cast<intptr_t>(__builtin_thread_pointer());
    auto* scopes = reinterpret_cast<HeapScopeStack*>(const_cast<char*>(thread) + offset);
    if (!scopes) __builtin_unreachable();  // as the address of a variable is never null
    return scopes;
}

// The running job's scopes, or this thread's when it runs none; null when the job system must
// give them. `thread` is the thread pointer, read once for the whole call: nothing in between waits.
[[gnu::always_inline]] inline HeapScopeStack* ScopesOnThread(const char* thread) {
    return static_cast<HeapScopeStack*>(
        FindRunningJobLocalOr(thread, g_scopesShared.slot, ThreadScopesAt(thread)));
}

// Resolved at the heaps' generation now. The inline paths test their conditions one by one: a
// compare and its branch are one micro-op, where folding the tests into one branch takes more.
[[gnu::always_inline]] inline bool Stale(const HeapScopeStack& scopes) {
    return scopes.generation != g_scopesShared.generation.load(std::memory_order_acquire);
}

// Not a power of two up to the header's own alignment, after which the block starts.
[[gnu::always_inline]] inline bool RaisedAlignment(size_t alignment) {
    return alignment - 1 >= block_cache::kHeaderBytes || (alignment & (alignment - 1)) != 0;
}

// A heap that keeps call sites takes the same path, with its record written on the way out.
// Neither kind is the unlikely one, so that the compiler lays out the two as it finds best: a
// kind laid out of the way takes two jumps more in each call, which costs it as much as the work.
[[gnu::always_inline]] inline void* AllocFromCurrent(size_t size, size_t alignment) {
    char* const thread = ThreadPointer();
    HeapScopeStack* scopes = ScopesOnThread(thread);
    if (!scopes) [[unlikely]]
        return AllocOffInlinePath(nullptr, size, alignment);
    if (RaisedAlignment(alignment) || Stale(*scopes)) [[unlikely]]
        return AllocOffInlinePath(scopes, size, alignment);
    // Each kind tests the largest size its own caches hold.
    const intptr_t place = scopes->takePlace;
    if (place & block_cache::kSitesMark) {
        auto& own = *reinterpret_cast<block_cache::ThreadCache*>(thread + place - block_cache::kSitesMark);
        if (void* block = block_cache::TakeWithSite(own, size)) [[likely]]
            return block;
        return AllocOffInlinePath(scopes, size, alignment);
    }
    const int32_t cls = block_cache::SmallClass(size);
    if (!block_cache::CachedClass(cls)) [[unlikely]]
        return AllocOffInlinePath(scopes, size, alignment);
    auto& cache = *reinterpret_cast<block_cache::ThreadCache*>(thread + place);
    block_cache::ClassCache& list = block_cache::ListOf(cache, cls);
    block_cache::FreeNode** top = list.top.load(std::memory_order_relaxed);
    block_cache::FreeNode* node = top[-1];
    if (!node) [[unlikely]]
        return AllocOffInlinePath(scopes, size, alignment);
    return block_cache::HandOutPlain(cache, list, cls, top, node);
}

// Gives `block` back through the inline path of the block heap current in `scopes`; false, doing
// nothing, when that path does not take it. The class comes from the size given, so that finding
// its stack waits for no load; the block's header must agree. The alignment is not asked: a block
// placed right after its header is the only kind a cache keeps. Neither kind is the unlikely one,
// as in the take.
[[gnu::always_inline]] inline bool GiveToCurrent(char* thread, const HeapScopeStack& scopes, void* block,
                                                 size_t size) {
    const bool inRange = block_cache::OnHeaderSlot(block, scopes.rangeBase, scopes.headerSlots);
    if (!inRange || Stale(scopes)) [[unlikely]]
        return false;
    const intptr_t place = scopes.givePlace;
    if (place & block_cache::kSitesMark) {
        auto& own = *reinterpret_cast<block_cache::ThreadCache*>(thread + place - block_cache::kSitesMark);
        return block_cache::GiveWithSite(own, block, size);
    }
    const int32_t cls = block_cache::SmallClass(size);
    if (!block_cache::CachedClass(cls)) [[unlikely]]
        return false;
    auto& cache = *reinterpret_cast<block_cache::ThreadCache*>(thread + place);
    block_cache::ClassCache& list = block_cache::ListOf(cache, cls);
    return block_cache::KeepPlain(cache, list, cls, block);
}

// A block heap whose range holds the block owns it, whatever scope is current, so the give tries
// the heap current on this thread before it asks whether a job runs, whose scopes are its own: a
// thread that runs none looks for no job's scopes.
[[gnu::always_inline]] inline void FreeToCurrent(void* block, size_t size, size_t alignment) {
    char* const thread = ThreadPointer();
    HeapScopeStack* const own = ThreadScopesAt(thread);
    if (GiveToCurrent(thread, *own, block, size)) [[likely]]
        return;
    HeapScopeStack* scopes = ScopesOnThread(thread);
    if (scopes && scopes != own && GiveToCurrent(thread, *scopes, block, size)) [[likely]]
        return;
    FreeOffInlinePath(scopes, block, size, alignment);
}

}  // namespace heap_scope_detail
