#pragma once

// The shared settings record of the character class, resolved once per run.

#include <cstdint>

struct SharedSettingsRecord {
    // Capacities of detail tiers 0, 1 and 2.
    uint16_t tierCapacities[3];
    // What knowledge entries read: the range and reach of a subject that is no character, and
    // how a search grows (per second) between its smallest and largest radius.
    float defaultRange;
    float defaultReach;
    float searchGrowth;
    float minSearchRadius;
    float maxSearchRadius;

    // Puts the record back to its start values.
    static void Reset(SharedSettingsRecord* record);
};

SharedSettingsRecord* GetSharedSettingsRecord();
