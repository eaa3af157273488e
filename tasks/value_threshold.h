#pragma once

// A character's block of task values and the threshold test tasks and the tracker ask of it:
// each index has a global limit that a threshold is clamped to before the block is compared.

#include <cstdint>

struct TaskValueBlock {
    static constexpr int32_t kCount = 64;
    float values[kCount] = {};
};

// The global limit of each index (1 until set).
void SetTaskValueLimit(int32_t index, float limit);
void ResetTaskValueLimits();

// x is clamped to [0, the index's limit]; true when the block's value there is at least x
// (strictly above x when x is 0). False for a null block or an index outside the block.
bool MeetsClampedThreshold(const TaskValueBlock* block, int32_t index, float x);
