#pragma once

// The table that gives a key another value on some difficulty tiers: sorted keys, and for
// each key (when the table has lists at all) the {tier, value} entries of the tiers it changes.

#include <cstdint>

struct TierOverrideEntry {
    int32_t tier;
    uint64_t value;
};

struct TierOverrideList {
    const TierOverrideEntry* entries;
    int32_t count;
};

struct TierOverrideTable {
    const uint64_t* keys;  // sorted ascending
    int32_t count;
    const TierOverrideList* lists;  // parallel to keys; null when the table has none
};
