#pragma once

#include <cstdint>

// The two blend values and the mode byte a character's transitions hand on to the actions
// that follow them.
struct TransitionSettings {
    float blendIn = 0.0f;
    float blendOut = 0.0f;
    uint8_t mode = 0;
};
