#pragma once

// The global area stamp table: one {value, time} entry per area index.

#include <cstdint>

struct AreaStampEntry {
    int32_t value;
    int64_t time;  // 32.32 seconds of service 1's clock
};

struct AreaStampTable {
    static constexpr int32_t kCapacity = 64;

    // Sets entry `index` to 0 stamped with the current clock; an index outside the table
    // changes nothing.
    static void Reset(AreaStampTable* table, int32_t ignored, int32_t index);

    AreaStampEntry entries[kCapacity];
};

AreaStampTable* GetAreaStampTable();
