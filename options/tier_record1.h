#pragma once

// The kind-1 record of the difficulty tiers: what hit reactions read of the current tier.
// Each tier may have its own; a tier without one reads the static default.

#include <cstdint>

struct TierRecord1 {
    // Hit reactions: a character may be aware of who hit it (through its primary knowledge
    // record), and blasts of sub-kinds 5 and 6 land as light ones.
    uint8_t hitAwareness;
    uint8_t lightBlasts;
    // Scales how long a subject must stay ahead of a walking character before it reacts.
    float subjectScanFactor = 1.0f;
    // Characters may react to an alertable primary record.
    uint8_t alertablePrimary = 0;
    // The tier's play-rate factor for the character types that take it.
    float rate = 1.0f;
    // Scales how long an item user that reported its target waits before it decides again.
    float watcherFactor = 1.0f;
    // How long (seconds) after the group reported its subject a character may take the
    // positioning role against it, before the shared settings' scale.
    float positionActivationDelay = 0.0f;
    // Item actions: the amount multipliers of the two tier kinds of action record.
    float kindMultiplierA = 1.0f;
    float kindMultiplierB = 1.0f;
    // The hit chance's difficulty factor; with the switch clear, a definition that takes the
    // alternate difficulty ignores it; both global difficulty switches add the extra factor.
    float chanceFactor = 1.0f;
    uint8_t chanceFactorSwitch = 0;
    float chanceExtraFactor = 1.0f;
    // The least chance of a hit at all against the player's side (0: none).
    float chanceFloor = 0.0f;
    // Switches that take free hits away: the first always, the second while the target was
    // acted on within the record's interval.
    uint8_t noFreeHits = 0;
    uint8_t noFreeHitsWithinInterval = 0;
    // Within this distance of the character, an action whose record asks it drops its flag.
    float nearDistance = 0.0f;
    // How many objects a marker-placing character keeps live at once.
    int32_t spawnedObjectLimit = 4;
};

// The record of the current tier (tier mode 1), or the default.
const TierRecord1* GetTierRecord1();
// Null puts the tier back to the default; tiers outside 0 to 4 are ignored.
void SetTierRecord1(int32_t tier, const TierRecord1* record);
