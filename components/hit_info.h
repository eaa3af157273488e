#pragma once

// A hit as the damage code describes it to the hit reaction component.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct HitInfo {
    EntityHandle attacker;
    int32_t hitType;
    Vec4 direction;  // its length is the hit strength
    Vec4 targetPoint;
    Vec4 position;
    float protectOverride;
    float valueA;
    float valueB;
    uint64_t hitFlags;
    uint16_t sourceMask;
    uint64_t reactionKey;
    uint8_t useGenericKey;
    uint8_t special;
    uint8_t allowOptional;
    uint8_t ignoreProtection;
    uint32_t count;
    float amount;
    // The body part the hit struck, by name; 0 when the hit names none.
    uint64_t partName = 0;
};
