#pragma once

// The tuning record a spawn fills from its property bag, as the entity families read it: four
// 64-bit values the entity copies at spawn (the tuning id first) and the two fields the spawn
// presets before loading.

#include <cstdint>

struct TuningRecord {
    uint64_t tuningId;
    uint64_t secondWord;
    uint64_t defaultItemKey;
    uint64_t fourthWord;
    uint32_t targetField;  // preset to 0xffff0000 before loading
    int32_t targetIndex;   // preset to -1 before loading
};
