#pragma once

// The bone-attached effect slots of a character of the three kinds that carry effects on
// their bones: one entry for each slot the global effect-slot record counts. A list is made
// at spawn from the current heap and lives as long as its character.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

struct TypeRecord;

// A slot's effect is running while its pointer and id are both set.
struct EffectSlotEntry {
    void* effect;  // the slot's running effect; null while it holds none
    int32_t effectId;
    int32_t enabled;  // 1: the slot may start its effect
    GameTime stamp;   // the last time its bone was inside a volume; never while idle
};

// One configured bone effect: the effect, the bone it sits on, the filter the owner's value
// must pass (no bit set: every owner), and its place on the bone.
struct BoneEffectEntry {
    uint64_t effectName;
    uint64_t boneName;
    uint64_t filterMask;
    uint64_t words[7];
    Vec4 offset;
    float angles[3];  // radians about x, y and z

    static bool Accepts(const BoneEffectEntry* entry, const uint32_t* value) {
        return entry->filterMask == 0 || (entry->filterMask & *value) != 0;
    }
};

// How many slots a list has and the entries they belong to; set from the data, or null while
// the data names none.
struct EffectSlotRecord {
    int32_t count;
    const BoneEffectEntry* entries = nullptr;
};
// The record set last; while none is set, the one the data files under kTableName.
void SetEffectSlotRecord(const EffectSlotRecord* record);
const EffectSlotRecord* GetEffectSlotRecord();

struct EffectSlotList {
    static constexpr uint64_t kTableName = 0xe9b0362ef4025513;
    static constexpr uint64_t kTableGroup = 0x20a6e118ed328983;
    static constexpr uint64_t kCarrierTypes[3] = {0xb850664a71845585, 0x94e6e728cc40f9ba, 0x9ac5fba6ad7337b9};

    int32_t count;
    EffectSlotEntry* entries;

    // out := for a character whose type is of one of the three kinds (the kinds' own types or
    // types derived from them) while the record is set, a list of the record's count of fresh
    // entries; otherwise, or when memory ran out, null. Returns out.
    static EffectSlotList** Make(EffectSlotList** out, const TypeRecord* type);
    static void Release(EffectSlotList* list);
};
