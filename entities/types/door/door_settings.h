#pragma once

// The door unit's settings: values the door code only reads, set by developer options and tests.

#include <cstdint>

struct DoorSettings {
    uint8_t alternativeMode = 0;
    uint8_t automaticSwing = 0;
    uint8_t remoteSwingBlock = 0;
    uint8_t debugDraw = 0;       // the sensing pass draws the leaf and the paths
    float openHoldTime = 10.0f;  // seconds a door stays open after it opened
};

DoorSettings& GetDoorSettings();
// Back to the values above.
void ResetDoorSettings();
