/*
 * Holds one process-wide mode in a relaxed atomic, which orders no other memory.
 */
#include "engine/players/play_mode.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_playMode{0};
}

int32_t GetPlayMode() {
    return g_playMode.load(std::memory_order_relaxed);
}

void SetPlayMode(int32_t mode) {
    g_playMode.store(mode, std::memory_order_relaxed);
}
