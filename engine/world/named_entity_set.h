#pragma once

// The engine's named entity set: up to 128 named entries that the event service fills with
// the names of entities it presents, prepared once before the service is built and emptied
// at each level end.

#include <cstdint>

struct NamedEntitySlot {
    int32_t index;  // -1 while the slot is free
    uint64_t nameKey;
};

struct NamedEntitySet {
    static constexpr int32_t kSlotCount = 128;

    NamedEntitySlot slots[kSlotCount];
    uint8_t summary[64];
    uint8_t prepared;
    uint8_t initialised;
    int32_t count;

    // Readies the set's storage; run before the event service is built.
    static void Prepare();
    static void Init();
    // Empties every slot.
    static void Reset();
    // Keeps the name once, in the first free slot; false when it is kept already or the set
    // is full.
    static bool AddName(uint64_t nameKey);
    static NamedEntitySet* Get();
    static void ResetForTests();
};
