#pragma once

// World times are 64-bit 32.32 fixed-point seconds.

#include <cstdint>

// Stands for "no time yet". Far enough below any clock value that now minus it can never
// overflow 64 bits.
constexpr int64_t kNeverTime = INT64_MIN / 2;

// Whole seconds in 32.32 fixed point.
constexpr int64_t SecondsToWorldTime(int64_t seconds) {
    return seconds << 32;
}
