#pragma once

// A request to play a named animation on an entity, sent to the system entity as a message
// argument of tag 23: flag bits, the transform it is based on, two timing values (start and
// end of the normalised play range) and three further values.

#include <cstdint>

#include "engine/world/transform.h"

struct AnimPlayRequest {
    static constexpr uint32_t kBaseTransformBit = 0x2;
    static constexpr uint32_t kNamedBit = 0x10;

    uint64_t name;
    uint32_t flags;
    Transform base;
    float timing[2];
    float values[3];

    // An identity-based request for the name with the flags, everything else zero.
    static void Init(AnimPlayRequest* request, uint64_t name, uint32_t flags);
};

constexpr uint64_t kAnimPlayMessage = 0x55359e1822896248;
