#include "engine/memory/debug_allocation.h"

#include <atomic>
#include <cstring>

#include "engine/memory/memory.h"

namespace {

std::atomic<bool> g_enabled{false};
std::atomic<int32_t> g_live{0};

}  // namespace

bool DebugAllocationEnabled(int32_t /*argument*/) {
    return g_enabled.load(std::memory_order_relaxed);
}

void SetDebugAllocationEnabled(bool on) {
    g_enabled.store(on, std::memory_order_relaxed);
}

// The tag names the block for the engine's reports; this engine keeps no per-tag totals.
void* DebugAllocate(size_t size, int32_t /*tag*/) {
    void* block = MemAlloc(size);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, size);
    g_live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void DebugFree(void* block, size_t size) {
    if (block == nullptr) return;
    MemFree(block, size);
    g_live.fetch_sub(1, std::memory_order_relaxed);
}

int32_t DebugAllocationCount() {
    return g_live.load(std::memory_order_relaxed);
}
