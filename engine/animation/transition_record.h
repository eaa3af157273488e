#pragma once

// The record a parameter's transition plays from: its length and mode, set to the defaults by
// Init.

#include <cstdint>

struct AnimTransitionRecord {
    static constexpr float kDefaultDuration = 0.2f;

    float duration = kDefaultDuration;
    uint8_t mode = 0;

    static void Init(AnimTransitionRecord* record) { *record = AnimTransitionRecord{}; }
};
