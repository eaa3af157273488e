#pragma once

// What a character is aiming at now, as its knowledge reads it: the record's flag word (a
// flagged record is not acted on) and the direction the character aims along.

#include <cstdint>

#include "engine/world/transform.h"

struct CurrentTargetRecord {
    uint32_t flags = 0;
    Vec4 aimDirection{};
};
