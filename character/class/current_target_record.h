#pragma once

// What a character is aiming at now, as its knowledge reads it: the record's flag word (a
// flagged record is not acted on), the direction the character aims along (the record's
// forward), and what the record is: its kind, its mode and where it stands.

#include <cstdint>

#include "engine/world/transform.h"

struct CurrentTargetRecord {
    // A record in a mode above 1 with this flag is aimed at with the weapon.
    static constexpr uint32_t kWeaponFlag = 0x10;

    uint32_t flags = 0;
    Vec4 aimDirection{};
    int32_t kind = 0;
    int32_t mode = 0;
    Vec4 position{};
};
