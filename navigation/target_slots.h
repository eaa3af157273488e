#pragma once

// A character's eight target slots: keyed entries with an occupancy mask.

#include <cstdint>

struct TargetSlots {
    static constexpr int32_t kSlotCount = 8;

    struct Entry {
        uint64_t key;
        void* payload;
    };
    Entry entries[kSlotCount];
    uint8_t occupied;  // bit N: entry N is in use

    // Clears every slot.
    static void Reset(TargetSlots* slots);
};
