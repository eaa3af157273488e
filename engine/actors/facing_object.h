#pragma once

// The object that keeps a character facing a direction: reset, it faces nowhere; given a
// direction, it keeps it until the next. Headless, it keeps what a caller reads.

#include <cstdint>

#include "engine/world/transform.h"

struct FacingObject {
    Vec4 direction{};
    uint8_t facing = 0;
    uint32_t resets = 0;
    uint32_t directions = 0;

    static void Reset(FacingObject* object) {
        object->direction = Vec4{};
        object->facing = 0;
        ++object->resets;
    }
    static void Face(FacingObject* object, const Vec4& direction) {
        object->direction = direction;
        object->facing = 1;
        ++object->directions;
    }
};
