/*
 * Holds one process-wide switch, readable from any thread; its relaxed order synchronises no other
 * memory.
 */
#include "engine/actors/spawn_entry_copy.h"

#include <atomic>

namespace {

std::atomic<bool> g_enabled{true};

}  // namespace

bool IsSpawnEntryCopyEnabled() {
    return g_enabled.load(std::memory_order_relaxed);
}

void SetSpawnEntryCopyEnabled(bool enabled) {
    g_enabled.store(enabled, std::memory_order_relaxed);
}
