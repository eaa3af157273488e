#include "engine/memory/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "engine/core/assert.h"
#include "engine/memory/address_space.h"

namespace {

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
