#include "engine/core/global_mode.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_globalMode{0};

}  // namespace

int32_t GetGlobalMode() {
    return g_globalMode.load(std::memory_order_relaxed);
}

void SetGlobalMode(int32_t mode) {
    g_globalMode.store(mode, std::memory_order_relaxed);
}
