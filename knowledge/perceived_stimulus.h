#pragma once

// The knowledge record of one perceived stimulus, as the perception pass hands it to the
// perceiving character's knowledge.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct PerceivedStimulus {
    Vec4 point;
    Vec4 velocity;  // the source's motion, zero without a source actor
    uint64_t type;
    int32_t kind;
    int32_t visibilityClass;
    uint64_t copied[3];
    EntityHandle source;
    EntityHandle instigator;  // empty unless the instigator is a character
    float strength;           // the range it was perceived at, over the type's base range
};
