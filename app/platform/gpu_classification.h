#pragma once

// The default quality tier of the display adapter: read from adapter 0's name and the
// framework's vendor class, by a fixed list of name patterns.

#include <cstdint>

// Tiers run from 0 (fixed hardware) to 4 (unclassified). The fallback flag is written only
// when the rules give it a value; otherwise the caller's value stays.
void ClassifyGpu(int32_t* tier, uint8_t* featureFlag, uint8_t* fallbackFlag, uint8_t* vendorFlag,
                 int32_t* vendorKind, uint8_t* vendorClass3Flag, int32_t* frameRateTarget);
