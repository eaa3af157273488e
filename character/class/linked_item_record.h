#pragma once

// The item record a thrower's linked object is spawned with: where the item is, which item it
// is and its 32-byte profile.

#include <cstdint>

#include "engine/world/transform.h"

struct LinkedItemRecord {
    Vec4 positions[2] = {};
    int32_t index = -1;
    int16_t slotA = -1;  // 0xffff
    int16_t slotB = -1;
    uint8_t settingByte = 0;
    uint64_t itemHash = 0;
    int32_t itemClass = 0;
    uint8_t profile[32] = {};
};
