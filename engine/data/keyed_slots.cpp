/*
 * Hands out slots of one shared pool by scanning the occupancy bits upwards from slot 0. Those
 * bits alone decide whether a slot is taken, so a key of 0 or one already held elsewhere is stored
 * like any other.
 */
#include "engine/data/keyed_slots.h"

namespace {

KeyedSlotPool g_pool{};

// The slot must lie in 0..4999. Slot 130 is bit 2 of word 2; slot 4995 is past the 4992 word bits
// and becomes bit 3 of the tail.
void SetBit(OccupancyBits* bits, int32_t slot, bool on) {
    if (slot < OccupancyBits::kWords * 64) {
        const uint64_t mask = uint64_t{1} << (slot % 64);
        bits->words[slot / 64] = on ? bits->words[slot / 64] | mask : bits->words[slot / 64] & ~mask;
        return;
    }
    const auto mask = static_cast<uint8_t>(1u << (slot - OccupancyBits::kWords * 64));
    bits->tail = on ? static_cast<uint8_t>(bits->tail | mask) : static_cast<uint8_t>(bits->tail & ~mask);
}

}  // namespace

int32_t KeyedSlotPool::Occupy(KeyedSlotPool* pool, uint64_t key) {
    for (int32_t slot = 0; slot < OccupancyBits::kSlots; ++slot) {
        if (pool->occupancy.Test(slot)) continue;
        SetBit(&pool->occupancy, slot, true);
        pool->keys[slot] = key;
        return slot;
    }
    return -1;
}

void KeyedSlotPool::Vacate(KeyedSlotPool* pool, int32_t slot) {
    if (slot < 0 || slot >= OccupancyBits::kSlots) return;
    SetBit(&pool->occupancy, slot, false);
    pool->keys[slot] = 0;
}

void KeyedSlotPool::Clear(KeyedSlotPool* pool) {
    *pool = KeyedSlotPool{};
}

KeyedSlotPool* GetKeyedSlotPool() {
    return &g_pool;
}
