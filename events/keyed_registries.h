#pragma once

// The event service's keyed registries: the sizes the set-up reports for them, the engine's
// 5000-slot occupancy bits and the content-set key the kind table is read under.

#include <cstdint>

namespace ObjectIndex {

constexpr uint64_t kCapacity = 640;

// Bytes the index of capacity n takes: occupancy words, buckets, nodes and the fixed part.
constexpr uint64_t MemoryEstimate(uint64_t n = kCapacity) {
    const uint64_t buckets = (n + 15) / 16 * 16;
    return ((n + 63) / 64 + buckets + 4 * n) * 8 + 147;
}

}  // namespace ObjectIndex

namespace ResponseTableIndex {

// The size the set-up reports for this unit's allocations.
constexpr int32_t CountCapacity() { return 795; }

}  // namespace ResponseTableIndex

// The engine's slot pool occupancy: 78 words of 64 bits give slots 0..4991, one byte 4992..4999.
struct OccupancyBits {
    static constexpr int32_t kWords = 78;
    static constexpr int32_t kSlots = 5000;

    uint64_t words[kWords];
    uint8_t tail;
};

// The lowest set slot, or -1 when none is set.
int32_t FirstSetBit(const OccupancyBits& bits);

namespace ContentSet {

// The alternative content-set key while the content-set flag is set, else the primary one.
void CurrentKey(uint64_t* out);

}  // namespace ContentSet
