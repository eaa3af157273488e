#pragma once

// The bone-attached effect slots of a character of the three kinds that carry effects on
// their bones: one entry for each slot the global effect-slot record counts. A list is made
// at spawn from the current heap and lives as long as its character.

#include <cstdint>

#include "engine/core/game_time.h"

struct EffectSlotEntry {
    void* effect;  // the slot's running effect; null while it holds none
    int32_t state;
    int32_t enabled;  // 1: the slot may start its effect
    GameTime stamp;   // unset until the slot starts an effect
};

// How many slots a list has; set from the data, or null while the data names none.
struct EffectSlotRecord {
    int32_t count;
};
void SetEffectSlotRecord(const EffectSlotRecord* record);
const EffectSlotRecord* GetEffectSlotRecord();

struct EffectSlotList {
    static constexpr uint64_t kCarrierTypes[3] = {0xb850664a71845585, 0x94e6e728cc40f9ba, 0x9ac5fba6ad7337b9};

    int32_t count;
    EffectSlotEntry* entries;

    // out := for a character of one of the three types while the record is set, a list of the
    // record's count of fresh entries; otherwise, or when memory ran out, null. Returns out.
    static EffectSlotList** Make(EffectSlotList** out, uint64_t typeKey);
    static void Release(EffectSlotList* list);
};
