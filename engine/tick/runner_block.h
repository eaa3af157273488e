#pragma once

// What a state runner's block can hold: runners allocate every block at one alignment, so an
// object fits when it is no larger than the block and asks no stricter alignment.

#include <cstddef>

inline constexpr size_t kRunnerBlockAlignment = 16;

// Whether a block of `blockSize` bytes holds an object of `objectSize` bytes aligned to
// `alignment` (a power of two; anything else is never held).
constexpr bool RunnerBlockHolds(size_t blockSize, size_t objectSize, size_t alignment) {
    const bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    return powerOfTwo && alignment <= kRunnerBlockAlignment && objectSize <= blockSize;
}
