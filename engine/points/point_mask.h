#pragma once

// A mask over the point table: bit i of the 135 words stands for point index i.

#include <cstdint>

struct PointMask {
    static constexpr int32_t kWords = 135;

    uint64_t words[kWords];

    static void Set(PointMask* mask, uint16_t index) {
        if (index < kWords * 64) mask->words[index / 64] |= uint64_t{1} << (index % 64);
    }
    static bool Test(const PointMask* mask, uint16_t index) {
        return index < kWords * 64 && (mask->words[index / 64] >> (index % 64) & 1u) != 0;
    }
};
