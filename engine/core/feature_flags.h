#pragma once

// The game's feature flags: switches named by a 64-bit key, off until set.

#include <cstdint>

bool IsFeatureOn(uint64_t key);
void SetFeature(uint64_t key, bool on);
// Every flag off again.
void ResetFeatures();
