/*
 * Records resets as a running count and the flags of the latest call.
 */
#include "engine/world/frame_update_object.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_resets{0};
std::atomic<int32_t> g_lastFlags{0};

}  // namespace

namespace FrameUpdateObject {

void Reset(int32_t flags) {
    // Relaxed order does not publish the two values as a pair: a reader may see one updated before
    // the other.
    g_lastFlags.store(flags, std::memory_order_relaxed);
    g_resets.fetch_add(1, std::memory_order_relaxed);
}

int32_t ResetCount() {
    return g_resets.load(std::memory_order_relaxed);
}

int32_t LastResetFlags() {
    return g_lastFlags.load(std::memory_order_relaxed);
}

void ResetForTests() {
    g_resets.store(0);
    g_lastFlags.store(0);
}

}  // namespace FrameUpdateObject
