#pragma once

// The kind-2 record of the difficulty tiers: how quickly characters react to the player and
// how large their counters are. Each tier may have its own; a tier without one reads the
// static default.

#include <cstdint>

struct TierRecord2 {
    float reactionTime;        // seconds
    float secondReactionTime;  // seconds
    float counterFactor;       // scales a type's counter size
    // Set: a variant D in the player's lookup gets no action factor of its own.
    uint8_t lookupEntryFactorFlag = 0;
    // What the action factor against a variant D is scaled by.
    float variantDFactor = 1.0f;
};

// The record of the current tier (tier mode 2), or the default.
const TierRecord2* GetTierRecord2();
// Null puts the tier back to the default; tiers outside 0 to 4 are ignored.
void SetTierRecord2(int32_t tier, const TierRecord2* record);
