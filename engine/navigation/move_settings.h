#pragma once

// The movement settings every movement request hands the locomotion, in the layout the
// movement tasks embed in their records. The locomotion reads the move mode and the facing
// direction; the other fields travel with the request.

#include <cstdint>

#include "engine/world/transform.h"

struct MoveSettings {
    Vec4 direction{};  // valid while hasDirection is set
    uint64_t groupStateHash = 0;
    uint64_t engineKey = 0;
    uint64_t engineValue = 0;
    uint32_t engineVector[4] = {};
    float floatSetting = 0.0f;
    int32_t moveMode = 1;  // 3 passed to the destination setters keeps the stored mode
    int32_t intSettingA = 0;
    int32_t intSettingB = 0;
    int32_t groupValue = -1;  // -1: taken from the character's group at request time
    float floatSettingB = 0.0f;
    float floatSettingC = 0.5f;
    float floatSettingD = -1.0f;
    int32_t modeValue = 0;
    uint8_t hasDirection = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    uint8_t flagC = 0;
};
