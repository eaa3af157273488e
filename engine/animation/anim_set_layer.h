#pragma once

// The animation-set layer of an animation component: the set applied at each of its two
// indices, by name or as a set record, and how many times a set was applied.

#include <cstdint>

struct AnimSetLayer {
    static constexpr int32_t kIndices = 2;
    uint64_t applied[kIndices];
    const void* appliedSet[kIndices];
    uint32_t applyCount;

    static void ApplyByName(AnimSetLayer* layer, uint64_t setName, int32_t index) {
        if (index < 0 || index >= kIndices) return;
        layer->applied[index] = setName;
        ++layer->applyCount;
    }
    static void Apply(AnimSetLayer* layer, const void* set, int32_t index) {
        if (index < 0 || index >= kIndices) return;
        layer->appliedSet[index] = set;
        ++layer->applyCount;
    }
};
