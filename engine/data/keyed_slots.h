#pragma once

// The engine's 5000-slot pool of keyed content slots: each occupied slot holds the key of a
// piece of content in use. Occupancy is 78 words of 64 bits (slots 0..4991) and one byte
// (4992..4999), walked in slot order.

#include <cstdint>

struct OccupancyBits {
    static constexpr int32_t kWords = 78;
    static constexpr int32_t kSlots = 5000;

    uint64_t words[kWords];
    uint8_t tail;

    bool Test(int32_t slot) const {
        if (slot < 0 || slot >= kSlots) return false;
        if (slot < kWords * 64) return (words[slot / 64] >> (slot % 64) & 1u) != 0;
        return (tail >> (slot - kWords * 64) & 1u) != 0;
    }
};

struct KeyedSlotPool {
    OccupancyBits occupancy;
    uint64_t keys[OccupancyBits::kSlots];

    // The lowest free slot takes the key: its index, or -1 when all are taken.
    static int32_t Occupy(KeyedSlotPool* pool, uint64_t key);
    static void Vacate(KeyedSlotPool* pool, int32_t slot);
    static void Clear(KeyedSlotPool* pool);
};

KeyedSlotPool* GetKeyedSlotPool();
