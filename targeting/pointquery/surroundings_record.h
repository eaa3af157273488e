#pragma once

// One record of a character's surroundings ring: an obstacle's near and far points and its
// level byte (bits 0-1 the level 0..3, 0 for no obstacle; bit 2 a soft obstacle).

#include <cstdint>

#include "engine/world/transform.h"

struct SurroundingsRecord {
    static constexpr uint8_t kLevelMask = 0x03;
    static constexpr uint8_t kSoft = 0x04;

    Vec4 nearPoint;
    Vec4 farPoint;
    uint8_t level;
};
