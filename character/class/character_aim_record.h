#pragma once

#include <cstdint>

#include "engine/world/transform.h"

// The aim record modules aim a character's item with: two points along the aim; bit 0 while a
// module aims, bit 2 while the item may fire, bit 3 for its second mode.
struct CharacterAimRecord {
    static constexpr uint8_t kAiming = 0x01;
    static constexpr uint8_t kMayFire = 0x04;
    static constexpr uint8_t kSecondMode = 0x08;
    Vec4 points[2]{};
    uint8_t flags = 0;
};
