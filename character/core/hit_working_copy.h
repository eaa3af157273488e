#pragma once

// The working copy of a hit that the amount computation reads: the event's hit block, the
// value handed to the hit response, the area values of an area hit, and the flags its kind
// sets.

#include <cstdint>

#include "entities/events/event_message.h"

struct HitWorkingCopy {
    HitData block;
    uint64_t extraValue = 0;
    Vec4 areaVector{};
    int32_t areaCount = 0;
    float areaValueA = 0.0f;
    float areaValueB = 0.0f;
    uint8_t isArea = 0;
    uint8_t isImpact = 0;
    uint8_t subType3 = 0;
    uint8_t flagBit7 = 0;
    uint8_t preferFlag = 0;
};
