#pragma once

// The move request a tracked character keeps: where to go, how fast and in which direction,
// tagged with the line of the code that wrote it.

#include <cstdint>

#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

struct MoveRequest {
    uint8_t active = 0;
    NavLocation target;
    NavLocation approach;
    Vec4 direction;
    int32_t speedClass = 0;  // 0, 1 or 2
    int32_t hurry = 0;       // 0 or 1
    Vec4 extra;
    uint8_t flagA = 0;
    NavLocation secondary;
    uint8_t flagB = 0;
    float value = -1.0f;
    const char* sourceFile = nullptr;
    uint32_t sourceLine = 0;
    const char* sourceFunction = nullptr;
};
