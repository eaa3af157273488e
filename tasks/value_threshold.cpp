/*
 * Compares one value of a block with a threshold that is first cut to its index's limit. The
 * limits are global relaxed atomics, so setting one while another thread tests is no data race.
 */
#include "tasks/value_threshold.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<float> g_limits[TaskValueBlock::kCount];
const bool g_limitsSet = [] {
    ResetTaskValueLimits();
    return true;
}();

bool InBlock(int32_t index) {
    return index >= 0 && index < TaskValueBlock::kCount;
}

}  // namespace

void SetTaskValueLimit(int32_t index, float limit) {
    if (InBlock(index)) g_limits[index].store(limit, std::memory_order_relaxed);
}

void ResetTaskValueLimits() {
    for (std::atomic<float>& limit : g_limits) limit.store(1.0f, std::memory_order_relaxed);
}

bool MeetsClampedThreshold(const TaskValueBlock* block, int32_t index, float x) {
    if (block == nullptr || !InBlock(index)) return false;
    (void)g_limitsSet;
    const float clamped = std::clamp(x, 0.0f, g_limits[index].load(std::memory_order_relaxed));
    const float value = block->values[index];
    // With >= here, a zeroed block would meet a threshold of 0.
    return clamped == 0.0f ? value > clamped : value >= clamped;
}
