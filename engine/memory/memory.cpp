#include "engine/memory/memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "engine/core/assert.h"
#include "engine/core/time.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_LEAK_ROOTS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define GAME_LEAK_ROOTS 1
#endif
#if defined(GAME_LEAK_ROOTS)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

constexpr size_t kMinAlignment = 16;

bool IsPowerOfTwo(size_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

void AddPeak(std::atomic<size_t>& inUse, std::atomic<size_t>& peak, size_t size) {
    size_t now = inUse.fetch_add(size, std::memory_order_relaxed) + size;
    size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

// The C++ free store. Blocks come from posix_memalign, so any alignment frees alike; a
// zero-size request still gets a unique block.
class DefaultAllocator final : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        if (!IsPowerOfTwo(alignment)) return nullptr;
        void* block = nullptr;
        if (posix_memalign(&block, std::max(alignment, kMinAlignment), std::max<size_t>(size, 1)) != 0) {
            return nullptr;
        }
        AddPeak(inUse_, peak_, size);
        return block;
    }

    void Free(void* block, size_t size, size_t) override {
        if (!block) return;
        std::free(block);
        inUse_.fetch_sub(size, std::memory_order_relaxed);
    }

    const char* Name() const override { return "default"; }
    size_t BytesInUse() const override { return inUse_.load(std::memory_order_relaxed); }
    size_t PeakBytesInUse() const override { return peak_.load(std::memory_order_relaxed); }

private:
    std::atomic<size_t> inUse_{0};
    std::atomic<size_t> peak_{0};
};

DefaultAllocator g_defaultAllocator;
std::atomic<Allocator*> g_heaps[kHeapIdCount];

bool ValidHeapId(const int32_t* id) {
    return id && *id >= 0 && *id < kHeapIdCount;
}

constexpr int32_t kMaxHeapScopeDepth = 64;

// A scope names a heap id, or (id -1) a heap object.
struct HeapScopeStack {
    int32_t ids[kMaxHeapScopeDepth];
    Allocator* heaps[kMaxHeapScopeDepth];
    int32_t depth = 0;
};

thread_local HeapScopeStack t_heapScopes;

// Resolves a heap id the way allocation does: an id with nothing registered is the
// default heap, so a block is never lost for want of a heap.
Allocator* HeapOrDefault(int32_t id) {
    Allocator* heap = g_heaps[id].load(std::memory_order_acquire);
    return heap ? heap : &g_defaultAllocator;
}

Allocator* TaggedHeap(const HeapTag* tag, std::source_location loc = std::source_location::current()) {
    if (!Check(tag != nullptr, "tag != nullptr", "allocation tag missing", loc)) return nullptr;
    if (!Check(ValidHeapId(&tag->heapId), "ValidHeapId(tag)", "tagged heap id out of range", loc))
        return nullptr;
    return HeapOrDefault(tag->heapId);
}

}  // namespace

Allocator* GetDefaultAllocator() {
    return &g_defaultAllocator;
}

namespace HeapRegistry {

void Register(const int32_t* id, Allocator* allocator) {
    if (!Check(ValidHeapId(id), "ValidHeapId(id)", "heap id out of range")) return;
    g_heaps[*id].store(allocator, std::memory_order_release);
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
}

}  // namespace HeapRegistry

namespace HeapScope {

void Push(const int32_t* id, std::source_location loc) {
    if (!Check(ValidHeapId(id), "ValidHeapId(id)", "heap id out of range", loc)) return;
    HeapScopeStack& stack = t_heapScopes;
    if (!Check(stack.depth < kMaxHeapScopeDepth, "depth < kMaxHeapScopeDepth", "heap scopes nested too deep",
               loc)) {
        return;
    }
    stack.ids[stack.depth] = *id;
    stack.heaps[stack.depth++] = nullptr;
}

void Push(Allocator* heap, std::source_location loc) {
    if (!Check(heap != nullptr, "heap != nullptr", "heap scope pushed without a heap", loc)) return;
    HeapScopeStack& stack = t_heapScopes;
    if (!Check(stack.depth < kMaxHeapScopeDepth, "depth < kMaxHeapScopeDepth", "heap scopes nested too deep",
               loc)) {
        return;
    }
    stack.ids[stack.depth] = -1;
    stack.heaps[stack.depth++] = heap;
}

void Pop() {
    HeapScopeStack& stack = t_heapScopes;
    if (!Check(stack.depth > 0, "depth > 0", "heap scope popped without a push")) return;
    --stack.depth;
}

Allocator* Current() {
    const HeapScopeStack& stack = t_heapScopes;
    if (stack.depth == 0) return &g_defaultAllocator;
    if (Allocator* heap = stack.heaps[stack.depth - 1]) return heap;
    return HeapOrDefault(stack.ids[stack.depth - 1]);
}

int32_t CurrentId() {
    const HeapScopeStack& stack = t_heapScopes;
    return stack.depth == 0 ? -1 : stack.ids[stack.depth - 1];
}

}  // namespace HeapScope

void* MemAlloc(size_t size) {
    return MemAllocAligned(size, kMinAlignment);
}
void MemFree(void* block, size_t size) {
    MemFreeAligned(block, size, kMinAlignment);
}

void* MemAllocAligned(size_t size, size_t alignment) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    return HeapScope::Current()->Alloc(size, alignment);
}

void MemFreeAligned(void* block, size_t size, size_t alignment) {
    if (!block) return;
    HeapScope::Current()->Free(block, size, alignment);
}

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
    if (Allocator* heap = TaggedHeap(tag)) heap->Free(block, size, alignment);
}

namespace {

struct MemoryRegion {
    size_t size = 0;
    void* base = nullptr;
};

std::mutex g_regionMutex;
MemoryRegion g_regions[kMemoryRegionCount];

bool ValidRegion(int32_t region) {
    return region >= 0 && region < kMemoryRegionCount;
}

}  // namespace

void SetMemoryRegionSize(int32_t region, size_t size) {
    if (!Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range")) return;
    std::lock_guard<std::mutex> lock(g_regionMutex);
    MemoryRegion& entry = g_regions[region];
    // A reserved region keeps its size: callers already hold addresses inside it.
    if (!Check(entry.base == nullptr || entry.size == size, "region not yet reserved",
               "memory region resized after reservation")) {
        return;
    }
    entry.size = size;
}

size_t GetMemoryRegionSize(int32_t region) {
    if (!ValidRegion(region)) return 0;
    std::lock_guard<std::mutex> lock(g_regionMutex);
    return g_regions[region].size;
}

void* AllocateMemoryRegion(int32_t region, std::source_location loc) {
    if (!Check(ValidRegion(region), "ValidRegion(region)", "memory region id out of range", loc))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_regionMutex);
    MemoryRegion& entry = g_regions[region];
    if (entry.base || entry.size == 0) return entry.base;
    void* base =
        mmap(nullptr, entry.size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    RegisterReservedRange(base, entry.size);
    entry.base = base;
    return base;
}

void ReleaseMemoryRegions() {
    std::lock_guard<std::mutex> lock(g_regionMutex);
    for (MemoryRegion& entry : g_regions) {
        if (entry.base) {
            UnregisterReservedRange(entry.base, entry.size);
            munmap(entry.base, entry.size);
        }
        entry.base = nullptr;
    }
}

void RegisterReservedRange(void* base, size_t size) {
#if defined(GAME_LEAK_ROOTS)
    if (base != nullptr && size != 0) __lsan_register_root_region(base, size);
#else
    (void)base, (void)size;
#endif
}

void UnregisterReservedRange(void* base, size_t size) {
#if defined(GAME_LEAK_ROOTS)
    if (base != nullptr && size != 0) __lsan_unregister_root_region(base, size);
#else
    (void)base, (void)size;
#endif
}

namespace {

// Each temporary block carries a header linking it into its scope; 16 bytes keep the
// payload 16-byte aligned.
struct alignas(16) TempBlock {
    TempBlock* next;
    size_t size;
};

thread_local ZoneScope* t_innerZone = nullptr;

void AddZoneBytes(ZoneRecord* zone, size_t size) {
    if (!zone) return;
    std::atomic_ref<size_t> used(zone->bytesUsed);
    std::atomic_ref<size_t> peak(zone->peakBytes);
    size_t now = used.fetch_add(size, std::memory_order_relaxed) + size;
    size_t seen = peak.load(std::memory_order_relaxed);
    while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

}  // namespace

void ZoneScope::Begin(ZoneScope* scope, uint32_t flags, ZoneRecord* zone, std::source_location loc) {
    if (!Check(scope != nullptr, "scope != nullptr", "zone scope missing", loc)) return;
    scope->outer = t_innerZone;
    scope->zone = zone;
    scope->blocks = nullptr;
    scope->flags = flags;
    t_innerZone = scope;
}

void ZoneScope::End(ZoneScope* scope) {
    if (!Check(scope != nullptr && scope == t_innerZone, "scope == innermost",
               "zone scope ended out of order or on another thread")) {
        return;
    }
    size_t freed = 0;
    for (TempBlock* block = static_cast<TempBlock*>(scope->blocks); block;) {
        TempBlock* next = block->next;
        freed += block->size;
        std::free(block);
        block = next;
    }
    scope->blocks = nullptr;
    if (scope->zone)
        std::atomic_ref<size_t>(scope->zone->bytesUsed).fetch_sub(freed, std::memory_order_relaxed);
    t_innerZone = scope->outer;
}

void* TempAlloc(size_t size) {
    ZoneScope* scope = t_innerZone;
    if (!scope) return nullptr;
    if (size > SIZE_MAX - sizeof(TempBlock)) return nullptr;
    void* raw = nullptr;
    if (posix_memalign(&raw, alignof(TempBlock), sizeof(TempBlock) + size) != 0) return nullptr;
    TempBlock* block = static_cast<TempBlock*>(raw);
    block->next = static_cast<TempBlock*>(scope->blocks);
    block->size = size;
    scope->blocks = block;
    AddZoneBytes(scope->zone, size);
    return block + 1;
}

namespace ProfileScope {

void Begin(ProfileRecord* record, std::source_location loc) {
    if (!Check(record != nullptr, "record != nullptr", "profile record missing", loc)) return;
    record->startTicks = GetTicks();
}

void End(ProfileRecord* record) {
    if (!Check(record != nullptr, "record != nullptr", "profile record missing")) return;
    record->totalTicks += GetTicks() - record->startTicks;
    ++record->count;
}

}  // namespace ProfileScope
