#pragma once

// The kind-0 record of the difficulty tiers: what the item action scales its amounts and its
// action factor by. Each tier may have its own; a tier without one reads the static default.

#include <cstdint>

struct TierRecord0 {
    // The amount factor of a target-class action against an entity of the controlled class.
    float typeXFactor = 1.0f;
    // What the action factor is scaled by.
    float actionFactor = 1.0f;
    // Set: every item action carries the action flag, whatever its record says.
    uint8_t actionFlag = 0;
};

// The record of the current tier (tier mode 0), or the default.
const TierRecord0* GetTierRecord0();
// Null puts the tier back to the default; tiers outside 0 to 4 are ignored.
void SetTierRecord0(int32_t tier, const TierRecord0* record);
