#pragma once

// A fixed-capacity pool of equal records with an occupancy bitset: bit i is set exactly
// while record i is allocated. Callers read the members directly.

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/memory/memory.h"

struct OccupancyBitset {
    uint64_t* words;
    uint32_t bitCount;  // the end index
    uint32_t wordCount;

    bool Test(uint32_t bit) const { return bit < bitCount && (words[bit / 64] >> (bit % 64) & 1u) != 0; }
};

struct SlotPool {
    uint8_t* base;
    OccupancyBitset occupancy;
    uint64_t capacity;
    uint64_t inUse;
    uint64_t stride;
    HeapTag tag;
    uint64_t alignment;

    static void Construct(SlotPool* pool);
    // Gives the pool `capacity` records of `recordSize` bytes each (stride rounded up to
    // `alignment`); false when the memory could not be had (the pool stays empty).
    static bool Init(SlotPool* pool, uint64_t capacity, uint64_t recordSize, const HeapTag* tag,
                     uint64_t alignment, std::source_location loc = std::source_location::current());
    // A free record with its bit set, or null when the pool is full.
    static void* Alloc(SlotPool* pool);
    // Clears the record's bit; a record not of this pool or already free is a failed check.
    static void Free(SlotPool* pool, void* record, int32_t one = 1);
    static uint32_t IndexOf(const SlotPool* pool, const void* record);
    // Every record free again; the memory stays the pool's.
    static void Reset(SlotPool* pool);
    static void* RecordAt(const SlotPool* pool, uint32_t index) { return pool->base + index * pool->stride; }
    static void Destroy(SlotPool* pool);

    bool IsFull() const { return inUse == capacity; }
};
