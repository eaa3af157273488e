#pragma once

// The kind-4 record of the difficulty tiers: what knowledge code scales its ranges and searches
// by. Each tier may have its own; a tier without one reads the static default.

#include <cstdint>

struct TierRecord4 {
    static constexpr uint8_t kNoValueC = 1u << 0;  // bit of `flags`: entries answer 0 for value C

    uint8_t flags;
    float reachScale;
    float searchFactors[3];  // growth, smallest radius, largest radius
    // Sight distance scales: the first always, the second times the first under both global
    // difficulty switches.
    float sightFactors[2] = {1.0f, 1.0f};
    // What the awareness states scale their waits and their distances by.
    float timeFactor = 1.0f;
    float distanceFactor = 1.0f;
    // What a distance falloff to a class-P entity is scaled by.
    float classPFalloffScale = 1.0f;
    // Whether the tier turns feature A on and offers the assist mode.
    uint8_t enableByte = 0;
    uint8_t assistByte = 0;
    // The distance an owner's sight curve is read against: the curve's x is a fraction of it.
    float sightDistance = 1.0f;
};

// The record of the current tier (tier mode 0), or the default.
const TierRecord4* GetTierRecord4();
// Null puts the tier back to the default; tiers outside 0 to 4 are ignored.
void SetTierRecord4(int32_t tier, const TierRecord4* record);
