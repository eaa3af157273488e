#pragma once

// The object that holds an entity's facing while something other than its own motion turns
// it (an interaction, a rider): the facing it was last given, until it is reset.

#include <cstdint>

#include "engine/world/transform.h"

struct FacingObject {
    Vec4 facing{};
    uint8_t held = 0;
    uint32_t sets = 0;
    uint32_t resets = 0;

    static FacingObject* Create();
    static void Destroy(FacingObject* object);
    static void SetFacing(FacingObject* object, const Vec4& facing) {
        object->facing = facing;
        object->held = 1;
        ++object->sets;
    }
    static void Reset(FacingObject* object) {
        object->held = 0;
        ++object->resets;
    }
};
