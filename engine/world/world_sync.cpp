/*
 * Counts Sync calls in a relaxed atomic: the total stays exact across threads, but orders no other
 * memory.
 */
#include "engine/world/world_sync.h"

#include <atomic>

namespace Service19 {

uint8_t syncFlag = 0;

namespace {
std::atomic<int32_t> g_syncs{0};
}

void Sync() {
    g_syncs.fetch_add(1, std::memory_order_relaxed);
}

int32_t SyncCount() {
    return g_syncs.load(std::memory_order_relaxed);
}

void Reset() {
    syncFlag = 0;
    g_syncs.store(0, std::memory_order_relaxed);
}

}  // namespace Service19
