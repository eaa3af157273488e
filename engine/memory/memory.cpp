#include "engine/memory/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <typeinfo>

#include "engine/core/assert.h"
#include "engine/core/run_summary.h"
#include "engine/jobs/job_local.h"
#include "engine/memory/address_space.h"
#include "engine/memory/block_heap.h"
#include "engine/memory/free_store_block.h"
#include "engine/memory/owned_ranges.h"
#include "engine/memory/use_share.h"

namespace {

// One thread's share of the default heap's use. Shares are never freed: the share of a
// thread that ended goes, with what it holds, to the next thread that starts.
struct DefaultShare : UseShare {
    DefaultShare* next = nullptr;
    bool taken = false;
};

struct DefaultUse {
    std::mutex mutex;  // guards the list of shares
    DefaultShare* shares = nullptr;
    std::atomic<int64_t> flushed{0};
    std::atomic<int64_t> peak{0};
};

// A share moves into the shared count once it has moved by this much, which bounds what
// the peak can miss while several threads allocate.
constexpr int64_t kFlushBytes = int64_t{64} << 10;

DefaultUse& TheDefaultUse() {
    static DefaultUse* use = new DefaultUse;  // outlives every thread that still frees at exit
    return *use;
}

// The engine is linked into programs, never loaded at run time: reaching this takes no call.
[[gnu::tls_model("initial-exec")]] thread_local DefaultShare* t_share = nullptr;
thread_local bool t_shareEnded = false;

void RaisePeak(std::atomic<int64_t>& peak, int64_t bytes) {
    int64_t seen = peak.load(std::memory_order_relaxed);
    while (bytes > seen && !peak.compare_exchange_weak(seen, bytes, std::memory_order_relaxed)) {
    }
}

void FlushShare(DefaultShare& share) {
    DefaultUse& use = TheDefaultUse();
    const int64_t before = use.flushed.fetch_add(ShareDelta(share), std::memory_order_relaxed);
    RaisePeak(use.peak, before + share.high.load(std::memory_order_relaxed));
    ClearShare(share);
}

struct ShareRelease {
    ~ShareRelease() {
        DefaultUse& use = TheDefaultUse();
        std::lock_guard<std::mutex> hold(use.mutex);
        t_share->taken = false;
        t_share = nullptr;
        t_shareEnded = true;
    }
};

DefaultShare* AttachShare() {
    if (t_shareEnded) return nullptr;  // the thread is ending: count straight into the shared sum
    static thread_local ShareRelease release;
    (void)release;
    DefaultUse& use = TheDefaultUse();
    std::lock_guard<std::mutex> hold(use.mutex);
    DefaultShare* share = use.shares;
    while (share && share->taken) share = share->next;
    if (!share) {
        share = new DefaultShare;
        share->next = use.shares;
        use.shares = share;
    }
    share->taken = true;
    t_share = share;
    return share;
}

// What a share cannot take on its own line: a thread with none yet, an ending one, or a flush.
[[gnu::noinline, gnu::cold]] void CountDefaultUseOffShare(DefaultShare* share, int64_t bytes) {
    if (!share) share = AttachShare();
    if (!share) {
        DefaultUse& use = TheDefaultUse();
        RaisePeak(use.peak, use.flushed.fetch_add(bytes, std::memory_order_relaxed) + bytes);
        return;
    }
    if (bytes >= 0) {
        AddToShare(*share, bytes);
    } else {
        TakeFromShare(*share, -bytes);
    }
    const int64_t delta = ShareDelta(*share);
    if (delta >= kFlushBytes || delta <= -kFlushBytes) FlushShare(*share);
}

// The share changes as AddToShare and TakeFromShare change it, worked out in registers: the
// thread is its only writer, and the flush test then waits on no load of what it just stored.
// Whether the share is due to be flushed.
[[gnu::always_inline]] inline bool CountInShare(DefaultShare& share, int64_t bytes) {
    int64_t high = share.high.load(std::memory_order_relaxed);
    int64_t room = share.room.load(std::memory_order_relaxed) - bytes;
    if (room < 0) [[unlikely]] {
        high -= room;
        room = 0;
        share.high.store(high, std::memory_order_relaxed);
    }
    share.room.store(room, std::memory_order_relaxed);
    const int64_t delta = high - room;
    return delta >= kFlushBytes || delta <= -kFlushBytes;
}

[[gnu::always_inline]] inline void CountDefaultUse(int64_t bytes) {
    DefaultShare* share = t_share;
    if (!share) [[unlikely]]
        return CountDefaultUseOffShare(share, bytes);
    if (CountInShare(*share, bytes)) [[unlikely]]
        FlushShare(*share);
}

// Small blocks of the default heap come from a block heap of its own, over address space reserved
// once and committed as it is touched: the C library's pair costs twice a block heap's, and code
// with no heap scope pushed allocates here, through the inline paths of MemAlloc and MemFree as
// for any current block heap. That heap counts their use in its threads' caches, by block class;
// the shares above count only the free store's blocks, by the bytes asked for. Its range is in
// no table: a free finds it where it finds the free store's headers, after every listed heap and
// a current heap that cannot tell its blocks, so the default heap takes it back.
// Builds with AddressSanitizer keep every block on the C++ free store, where the sanitizer sees it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSmallBlocksOfTheirOwn = false;
#else
constexpr bool kSmallBlocksOfTheirOwn = true;
#endif
constexpr size_t kSmallBlocksReserve = size_t{4} << 30;

struct SmallBlocks {
    BlockHeap* heap = nullptr;
    const char* base = nullptr;
    size_t size = 0;
};

// Started on first use, whichever static initialiser comes first; never destroyed, as threads
// still free at exit. Null when the range cannot be had: the blocks then come from the free store.
[[gnu::noinline, gnu::cold]] const SmallBlocks& StartSmallBlocks() {
    static const SmallBlocks started = [] {
        SmallBlocks blocks;
        if (!kSmallBlocksOfTheirOwn) return blocks;
        void* base = ReserveAddressSpaceFor(kSmallBlocksReserve, "the default heap's small blocks");
        if (!base) return blocks;
        auto* heap = new BlockHeap("default small blocks");
        heap->Init(base, kSmallBlocksReserve);
        RemoveOwnedRanges(heap);
        blocks = {heap, static_cast<const char*>(base), kSmallBlocksReserve};
        return blocks;
    }();
    return started;
}

std::atomic<const SmallBlocks*> g_smallBlocks{nullptr};
// The small blocks' heap once started, for the inline paths: null before, or when there is none.
std::atomic<BlockHeap*> g_smallHeap{nullptr};

[[gnu::always_inline]] inline const SmallBlocks& TheSmallBlocks() {
    if (const SmallBlocks* blocks = g_smallBlocks.load(std::memory_order_acquire)) [[likely]]
        return *blocks;
    const SmallBlocks& blocks = StartSmallBlocks();
    g_smallBlocks.store(&blocks, std::memory_order_release);
    g_smallHeap.store(blocks.heap, std::memory_order_release);
    // Scopes resolved before the heap was had take its blocks inline from now on.
    heap_scope_detail::NoteHeapChanged();
    return blocks;
}

// The C++ free store, each block behind a header naming this heap, and for small requests at the
// least alignment the block heap above; a zero-size request still gets a unique block.
class DefaultAllocator final : public Allocator {
public:
    // A small block of this thread's cache is taken and given back inline; everything else,
    // a cache that is empty or full included, takes the path below, which leaves by a jump.
    void* Alloc(size_t size, size_t alignment) override {
        BlockHeap* small = g_smallHeap.load(std::memory_order_acquire);
        const bool plainAlignment = alignment - 1 < kMinAlignment && (alignment & (alignment - 1)) == 0;
        if (small && plainAlignment) [[likely]] {
            if (void* block = small->TakeFromCache(size)) [[likely]]
                return block;
        }
        return AllocOffCache(size, alignment);
    }

    void Free(void* block, size_t size, size_t alignment) override {
        if (GiveSmallToCache(block, size)) [[likely]]
            return;
        FreeOffCache(block, size, alignment);
    }

    BlockOwnership Claims(const void* block) const override {
        const SmallBlocks& small = TheSmallBlocks();
        if (InRange(block, small.base, small.size)) return BlockOwnership::kMine;
        return FreeStoreOwner(block) == this ? BlockOwnership::kMine : BlockOwnership::kNotMine;
    }

    // Reads the header once where Claims and Free would read it twice.
    bool FreeIfMine(void* block, size_t size, size_t alignment) override {
        if (GiveSmallToCache(block, size)) [[likely]]
            return true;
        return FreeIfMineOffCache(block, size, alignment);
    }

    const char* Name() const override { return "default"; }

    size_t BytesInUse() const override {
        const size_t small = SmallHeapReport(&Allocator::BytesInUse);
        DefaultUse& use = TheDefaultUse();
        std::lock_guard<std::mutex> hold(use.mutex);
        return small + static_cast<size_t>(std::max<int64_t>(TotalLocked(use), 0));
    }

    // The two parts' peaks added: never below the peak of their sum.
    size_t PeakBytesInUse() const override {
        const size_t small = SmallHeapReport(&Allocator::PeakBytesInUse);
        DefaultUse& use = TheDefaultUse();
        std::lock_guard<std::mutex> hold(use.mutex);
        const int64_t total = TotalLocked(use);
        int64_t peak = std::max(use.peak.load(std::memory_order_relaxed), total);
        for (const DefaultShare* share = use.shares; share; share = share->next)
            peak = std::max(peak, PeakFromShare(*share, total));
        return small + static_cast<size_t>(std::max<int64_t>(peak, 0));
    }

private:
    // The give of a small block to this thread's cache; false, doing nothing, otherwise.
    [[gnu::always_inline]] static bool GiveSmallToCache(void* block, size_t size) {
        BlockHeap* small = g_smallHeap.load(std::memory_order_acquire);
        return small && small->GiveToCache(block, size);
    }

    static size_t SmallHeapReport(size_t (Allocator::*report)() const) {
        const BlockHeap* small = TheSmallBlocks().heap;
        return small ? (small->*report)() : 0;
    }

    [[gnu::noinline]] void* AllocOffCache(size_t size, size_t alignment) {
        if (!IsPowerOfTwo(alignment)) return nullptr;
        if (alignment <= kMinAlignment && size <= block_cache::kLargestCachedSize) {
            if (BlockHeap* small = TheSmallBlocks().heap) {
                if (void* block = small->Alloc(size, kMinAlignment)) return block;
            }
        }
        const size_t front = std::max(alignment, kFreeStoreHeaderBytes);
        if (size > SIZE_MAX - front) return nullptr;
        void* raw = nullptr;
        if (front == kFreeStoreHeaderBytes) {
            raw = std::malloc(front + size);  // malloc's own alignment is the header's
        } else if (posix_memalign(&raw, front, front + size) != 0) {
            raw = nullptr;
        }
        if (!raw) return nullptr;
        void* block = static_cast<char*>(raw) + front;
        WriteFreeStoreHeader(block, this, front);
        CountDefaultUse(static_cast<int64_t>(size));
        return block;
    }

    [[gnu::noinline]] void FreeOffCache(void* block, size_t size, size_t alignment) {
        if (!block || FreeSmall(block, size, alignment)) return;
        if (!::Check(FreeStoreOwner(block) == this, "default heap owns block",
                     "freed block is not a live block of the default heap")) {
            return;
        }
        std::free(ClearFreeStoreHeader(block));
        CountDefaultUse(-static_cast<int64_t>(size));
    }

    [[gnu::noinline]] bool FreeIfMineOffCache(void* block, size_t size, size_t alignment) {
        if (FreeSmall(block, size, alignment)) return true;
        if (FreeStoreOwner(block) != this) return false;
        std::free(ClearFreeStoreHeader(block));
        CountDefaultUse(-static_cast<int64_t>(size));
        return true;
    }

    // A block of the small blocks' range goes back there, checked as the block heap checks it.
    static bool FreeSmall(void* block, size_t size, size_t alignment) {
        const SmallBlocks& small = TheSmallBlocks();
        if (!InRange(block, small.base, small.size)) return false;
        small.heap->Free(block, size, alignment);
        return true;
    }

    static int64_t TotalLocked(const DefaultUse& use) {
        int64_t total = use.flushed.load(std::memory_order_relaxed);
        for (const DefaultShare* share = use.shares; share; share = share->next) total += ShareDelta(*share);
        return total;
    }
};

DefaultAllocator g_defaultAllocator;

// The owner of a block that no table lists: the default heap for one of its small blocks, else
// the heap its free-store header names, or null.
Allocator* HeaderOrSmallBlockOwner(const void* block) {
    const SmallBlocks& small = TheSmallBlocks();
    if (InRange(block, small.base, small.size)) return &g_defaultAllocator;
    return FreeStoreOwner(block);
}
std::atomic<Allocator*> g_heaps[kHeapIdCount];

bool ValidHeapId(const int32_t* id) {
    return id && *id >= 0 && *id < kHeapIdCount;
}

static_assert(heap_scope_detail::kLeastAlignment == kMinAlignment);

using heap_scope_detail::g_scopesShared;
using heap_scope_detail::HeapScopeStack;
using heap_scope_detail::kMaxHeapScopeDepth;
using heap_scope_detail::t_threadScopes;

[[gnu::noinline, gnu::cold]] JobLocalSlot RegisterScopeSlot() {
    static const JobLocalSlot slot = RegisterJobLocal(sizeof(HeapScopeStack));
    g_scopesShared.slot.store(slot, std::memory_order_release);
    return slot;
}

[[gnu::noinline]] HeapScopeStack& FindHeapScopes() {
    JobLocalSlot slot = g_scopesShared.slot.load(std::memory_order_acquire);
    if (slot < 0) slot = RegisterScopeSlot();
    void* jobs = FindJobLocal(slot);  // notes where the job system keeps them, and zeroes a job's
    if (FindRunningJobLocalOr(ThreadPointer(), slot, &t_threadScopes.stack) == &t_threadScopes.stack)
        return t_threadScopes.stack;
    return *static_cast<HeapScopeStack*>(jobs);
}

// The scopes belong to the running job, which may wait and go on on another worker; a thread
// that runs no job keeps its own.
inline HeapScopeStack& HeapScopes() {
    if (HeapScopeStack* scopes = heap_scope_detail::ScopesOnThread(ThreadPointer())) [[likely]]
        return *scopes;
    return FindHeapScopes();
}

// Resolves a heap id the way allocation does: an id with nothing registered is the
// default heap, so a block is never lost for want of a heap.
Allocator* HeapOrDefault(int32_t id) {
    Allocator* heap = g_heaps[id].load(std::memory_order_acquire);
    return heap ? heap : &g_defaultAllocator;
}

void SetTop(HeapScopeStack& stack) {
    stack.generation = 0;
    if (stack.depth == 0) {
        stack.top = 0;
        return;
    }
    const int32_t at = stack.depth - 1;
    stack.top = stack.heaps[at] ? reinterpret_cast<uintptr_t>(stack.heaps[at])
                                : reinterpret_cast<uintptr_t>(&g_heaps[stack.ids[at]]) | 1u;
}

// Reads the heap `top` names now and keeps it. The generation is read before the entry, so
// that a change made after that read leaves the kept heap stale.
[[gnu::noinline]] void ResolveTop(HeapScopeStack& stack, uint64_t generation) {
    const uintptr_t top = stack.top;
    Allocator* heap = &g_defaultAllocator;
    if ((top & 1u) == 0) {
        if (top != 0) heap = reinterpret_cast<Allocator*>(top);
    } else if (Allocator* entry = reinterpret_cast<const std::atomic<Allocator*>*>(top & ~uintptr_t{1})
                                      ->load(std::memory_order_acquire)) {
        heap = entry;
    }
    // Every block heap kind takes and gives through the block heap's own final paths. The
    // answer is kept by kind, not by address: another heap may come to live at the same one.
    const std::type_info* type = &typeid(*heap);
    if (type != stack.lastType) {
        stack.lastType = type;
        stack.lastIsBlock = dynamic_cast<BlockHeap*>(heap) != nullptr;
    }
    stack.current = heap;
    stack.block = stack.lastIsBlock ? static_cast<BlockHeap*>(heap) : nullptr;
    // The default heap's small blocks are taken and given back inline as a block heap's are; the
    // rest of its work takes its own path.
    const BlockHeap* inlineHeap = stack.block;
    if (heap == &g_defaultAllocator) inlineHeap = TheSmallBlocks().heap;
    const BlockHeap::InlinePlaces places =
        inlineHeap ? inlineHeap->PlacesForInlinePaths() : BlockHeap::InlinePlacesOfNoHeap();
    stack.takePlace = places.take;
    stack.givePlace = places.give;
    stack.rangeBase = places.rangeBase;
    stack.headerSlots = places.headerSlots;
    stack.generation = generation;
}

inline HeapScopeStack& Resolved(HeapScopeStack& stack) {
    const uint64_t generation = g_scopesShared.generation.load(std::memory_order_acquire);
    if (stack.generation != generation) [[unlikely]]
        ResolveTop(stack, generation);
    return stack;
}

inline Allocator* CurrentHeap() {
    return Resolved(HeapScopes()).current;
}

Allocator* TaggedHeap(const HeapTag* tag, std::source_location loc = std::source_location::current()) {
    if (!Check(tag != nullptr, "tag != nullptr", "allocation tag missing", loc)) return nullptr;
    if (!Check(ValidHeapId(&tag->heapId), "ValidHeapId(tag)", "tagged heap id out of range", loc))
        return nullptr;
    return HeapOrDefault(tag->heapId);
}

// The innermost heap pushed unlisted on this thread's (or job's) scopes that claims `block`: it
// lies over a block of another heap, so it wins over that heap's claim and over the table.
Allocator* UnlistedOwner(const void* block) {
    const HeapScopeStack& stack = HeapScopes();
    if (stack.unlisted == 0) [[likely]]
        return nullptr;
    for (uint64_t bits = stack.unlisted; bits != 0;) {
        const int32_t at = 63 - __builtin_clzll(bits);
        bits &= ~(uint64_t{1} << at);
        if (stack.heaps[at]->Claims(block) == BlockOwnership::kMine) return stack.heaps[at];
    }
    return nullptr;
}

// The heap a free goes to; `named` is the current or the tagged heap.
Allocator* OwnerOf(const void* block, Allocator* named) {
    if (Allocator* owner = UnlistedOwner(block)) return owner;
    const BlockOwnership answer = named->Claims(block);
    if (answer == BlockOwnership::kMine) return named;
    if (Allocator* owner = FindRangeOwner(block)) return owner;
    if (answer == BlockOwnership::kUnknown) return named;
    return HeaderOrSmallBlockOwner(block);
}

void FreeToOwner(void* block, size_t size, size_t alignment, Allocator* named) {
    if (!block) return;
    Allocator* owner = OwnerOf(block, named);
    if (!Check(owner != nullptr, "owner != nullptr", "freed block belongs to no heap")) return;
    owner->Free(block, size, alignment);
}

}  // namespace

Allocator* GetDefaultAllocator() {
    return &g_defaultAllocator;
}

namespace HeapRegistry {

void Register(const int32_t* id, Allocator* allocator) {
    if (!Check(ValidHeapId(id), "ValidHeapId(id)", "heap id out of range")) return;
    g_heaps[*id].store(allocator, std::memory_order_release);
    heap_scope_detail::NoteHeapChanged();
}

Allocator* Get(const int32_t* id) {
    if (!Check(ValidHeapId(id), "ValidHeapId(id)", "heap id out of range")) return nullptr;
    return g_heaps[*id].load(std::memory_order_acquire);
}

void EndFrame() {
    // One heap may sit under several ids; it turns over once.
    Allocator* seen[kHeapIdCount];
    int32_t count = 0;
    for (std::atomic<Allocator*>& entry : g_heaps) {
        Allocator* heap = entry.load(std::memory_order_acquire);
        if (!heap || std::find(seen, seen + count, heap) != seen + count) continue;
        seen[count++] = heap;
        heap->EndFrame();
    }
}

void Reset() {
    for (std::atomic<Allocator*>& entry : g_heaps) entry.store(nullptr, std::memory_order_release);
    heap_scope_detail::NoteHeapChanged();
}

CheckCounts CheckAll() {
    Allocator* seen[kHeapIdCount];
    CheckCounts counts{0, 0};
    for (std::atomic<Allocator*>& entry : g_heaps) {
        Allocator* heap = entry.load(std::memory_order_acquire);
        if (!heap || std::find(seen, seen + counts.heaps, heap) != seen + counts.heaps) continue;
        seen[counts.heaps++] = heap;
        if (heap->Check()) ++counts.sound;
    }
    return counts;
}

}  // namespace HeapRegistry

namespace {

// Said once the frames have stopped: a heap whose bookkeeping broke during the run shows here.
std::string DescribeHeaps() {
    const HeapRegistry::CheckCounts counts = HeapRegistry::CheckAll();
    if (counts.heaps == 0) return {};
    char line[80];
    std::snprintf(line, sizeof(line), "%d registered, %d sound at the end", counts.heaps, counts.sound);
    return line;
}

const RunSummary::Registration kHeapsSummary{"heaps", &DescribeHeaps};

}  // namespace

namespace HeapScope {

void Push(const int32_t* id, std::source_location loc) {
    if (!Check(ValidHeapId(id), "ValidHeapId(id)", "heap id out of range", loc)) return;
    HeapScopeStack& stack = HeapScopes();
    if (!Check(stack.depth < kMaxHeapScopeDepth, "depth < kMaxHeapScopeDepth", "heap scopes nested too deep",
               loc)) {
        return;
    }
    stack.ids[stack.depth] = *id;
    stack.heaps[stack.depth++] = nullptr;
    SetTop(stack);
}

namespace {

void PushObject(Allocator* heap, bool unlisted, std::source_location loc) {
    if (!Check(heap != nullptr, "heap != nullptr", "heap scope pushed without a heap", loc)) return;
    HeapScopeStack& stack = HeapScopes();
    if (!Check(stack.depth < kMaxHeapScopeDepth, "depth < kMaxHeapScopeDepth", "heap scopes nested too deep",
               loc)) {
        return;
    }
    if (unlisted) stack.unlisted |= uint64_t{1} << stack.depth;
    stack.ids[stack.depth] = -1;
    stack.heaps[stack.depth++] = heap;
    SetTop(stack);
}

}  // namespace

void Push(Allocator* heap, std::source_location loc) {
    PushObject(heap, false, loc);
}

void PushUnlisted(Allocator* heap, std::source_location loc) {
    PushObject(heap, true, loc);
}

void Pop() {
    HeapScopeStack& stack = HeapScopes();
    if (!Check(stack.depth > 0, "depth > 0", "heap scope popped without a push")) return;
    --stack.depth;
    stack.unlisted &= ~(uint64_t{1} << stack.depth);
    SetTop(stack);
}

Allocator* Current() {
    return CurrentHeap();
}

int32_t CurrentId() {
    const HeapScopeStack& stack = HeapScopes();
    return stack.depth == 0 ? -1 : stack.ids[stack.depth - 1];
}

}  // namespace HeapScope

namespace {

[[gnu::noinline]] void FreeOffCurrent(void* block, size_t size, size_t alignment, Allocator* current) {
    if (Allocator* owner = UnlistedOwner(block)) return owner->Free(block, size, alignment);
    if (!current->FreeIfMine(block, size, alignment)) FreeToOwner(block, size, alignment, current);
}

// What a block heap's inline free does not take: the heap's checked free, or the block's owner.
[[gnu::noinline]] bool FreeOffBlockHeap(BlockHeap& heap, void* block, size_t size, size_t alignment) {
    FreeOffCurrent(block, size, alignment, &heap);
    return true;
}

// The paths below keep what the inline paths leave to them free of calls that return to them:
// everything else leaves by a jump, so that a current heap's own fast path (a kind with room of
// its own in front of its blocks, the default heap) saves no registers.

// Scopes resolved before the heaps last changed: resolved anew, then to the heap that is current.
[[gnu::noinline]] void* AllocResolving(HeapScopeStack& scopes, size_t size, size_t alignment) {
    Resolved(scopes);
    if (BlockHeap* heap = scopes.block) return heap->Alloc(size, alignment);
    return scopes.current->Alloc(size, alignment);
}

[[gnu::noinline]] void FreeResolving(HeapScopeStack& scopes, void* block, size_t size, size_t alignment) {
    Resolved(scopes);
    BlockHeap* heap = scopes.block;
    if (!heap) return FreeOffCurrent(block, size, alignment, scopes.current);
    heap->FreeOr<&FreeOffBlockHeap>(block, size, alignment);
}

[[gnu::noinline]] void* DefaultAlloc(size_t size, size_t alignment) {
    return g_defaultAllocator.Alloc(size, alignment);
}

// Through the default heap's own type, so that its calls need no table.
[[gnu::noinline]] void DefaultFree(void* block, size_t size, size_t alignment) {
    if (!g_defaultAllocator.FreeIfMine(block, size, alignment))
        FreeToOwner(block, size, alignment, &g_defaultAllocator);
}

// A current block heap, resolved since the heaps last changed, is reached with no call, and any
// other heap with one, through its table; with no scope pushed the heap is the default one. Scopes
// are resolved anew first even then, as the inline paths take the default heap's small blocks.
[[gnu::always_inline]] inline void* AllocIn(HeapScopeStack& scopes, size_t size, size_t alignment) {
    if (heap_scope_detail::Stale(scopes)) [[unlikely]]
        return AllocResolving(scopes, size, alignment);
    if (scopes.top == 0) return DefaultAlloc(size, alignment);
    if (BlockHeap* heap = scopes.block) return heap->Alloc(size, alignment);
    return scopes.current->Alloc(size, alignment);
}

[[gnu::always_inline]] inline void FreeIn(HeapScopeStack& scopes, void* block, size_t size,
                                          size_t alignment) {
    if (heap_scope_detail::Stale(scopes)) [[unlikely]]
        return FreeResolving(scopes, block, size, alignment);
    if (scopes.top == 0) return DefaultFree(block, size, alignment);
    BlockHeap* heap = scopes.block;
    if (!heap) return FreeOffCurrent(block, size, alignment, scopes.current);
    heap->FreeOr<&FreeOffBlockHeap>(block, size, alignment);
}

// Scopes the inline lookup does not find, found through the job system.
[[gnu::noinline]] void* AllocInJob(size_t size, size_t alignment) {
    return AllocIn(FindHeapScopes(), size, alignment);
}

[[gnu::noinline]] void FreeInJob(void* block, size_t size, size_t alignment) {
    FreeIn(FindHeapScopes(), block, size, alignment);
}

}  // namespace

namespace heap_scope_detail {

// What the inline paths read of it (its stack's first words) lies on one line, apart from the lists.
[[gnu::tls_model("initial-exec")]] constinit thread_local ThreadScopes t_threadScopes;
constinit ScopesShared g_scopesShared;

void NoteHeapChanged() {
    g_scopesShared.generation.fetch_add(1, std::memory_order_acq_rel);
}

void* AllocOffInlinePath(HeapScopeStack* scopes, size_t size, size_t alignment) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    if (!scopes) return AllocInJob(size, alignment);
    return AllocIn(*scopes, size, alignment);
}

void FreeOffInlinePath(HeapScopeStack* scopes, void* block, size_t size, size_t alignment) {
    if (!block) return;
    if (!scopes) return FreeInJob(block, size, alignment);
    FreeIn(*scopes, block, size, alignment);
}

}  // namespace heap_scope_detail

void* MemAllocTagged(size_t size, const HeapTag* tag) {
    return MemAllocTaggedAligned(size, tag, kMinAlignment);
}

void* MemAllocTaggedAligned(size_t size, const HeapTag* tag, size_t alignment) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    Allocator* heap = TaggedHeap(tag);
    return heap ? heap->Alloc(size, alignment) : nullptr;
}

void MemFreeTagged(void* block, size_t size, const HeapTag* tag, size_t alignment) {
    if (!block) return;
    if (Allocator* heap = TaggedHeap(tag)) FreeToOwner(block, size, alignment, heap);
}
