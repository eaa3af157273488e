#pragma once

// A character's eight target slots: keyed entries with an occupancy mask.

#include <cstdint>

struct TargetSlots {
    static constexpr int32_t kSlotCount = 8;

    // Fills up to `capacity` items for the entry; answers how many it wrote.
    using GatherCallback = int32_t (*)(void* items, int32_t capacity, void* context);

    struct Entry {
        uint64_t key;
        void* payload;
        GatherCallback gather;
        void* context;
        int32_t capacity;
        int32_t count;
    };
    Entry entries[kSlotCount];
    uint8_t occupied;  // bit N: entry N is in use

    // Clears every slot.
    static void Reset(TargetSlots* slots);
    // The lowest free slot takes the entry; a key already present or a full container is a
    // failed check (-1).
    static int32_t Add(TargetSlots* slots, uint64_t key, int32_t capacity, int32_t count,
                       GatherCallback gather, void* context);
    // Frees the slot of the key; nothing when no slot holds it.
    static void RemoveByKey(TargetSlots* slots, uint64_t key);
    // The slot index of the key, or -1.
    static int32_t Find(const TargetSlots* slots, uint64_t key);
    static void* FindPayload(const TargetSlots* slots, uint64_t key);
};
