#pragma once

// What a character's hit processing works out for one hit before anything is applied: up to 32
// affected entries, each an index (-1 for an empty entry) with its data, and the amount the hit
// would deal. Callers start from the empty record and read it after the call.

#include <cstdint>

struct HitEventOutcome {
    static constexpr int32_t kCapacity = 32;
    struct Entry {
        int32_t index = -1;
        uint32_t data[3] = {};
    };
    Entry entries[kCapacity];
    float amount = 0.0f;
};
