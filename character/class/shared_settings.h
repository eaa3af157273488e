#pragma once

// The shared settings record of the character class, resolved once per run.

#include <cstdint>

struct SharedSettingsRecord {
    // Capacities of detail tiers 0, 1 and 2.
    uint16_t tierCapacities[3];

    // Puts the record back to its start values.
    static void Reset(SharedSettingsRecord* record);
};

SharedSettingsRecord* GetSharedSettingsRecord();
