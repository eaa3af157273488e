#pragma once

// A character's probe points: ground probes first, then the look-ahead points, each a point
// with a flag byte whose bit 0 says the point is armed.

#include <cstdint>

#include "engine/world/transform.h"

struct ProbePoint {
    static constexpr uint8_t kArmed = 0x01;

    Vec4 point;
    uint8_t flags = 0;
};

struct PointList {
    static constexpr int32_t kCount = 12;

    ProbePoint points[kCount];

    // Entry `index`, or null outside the list (and for a null list).
    static ProbePoint* GetPoint(PointList* list, int32_t index) {
        if (list == nullptr || index < 0 || index >= kCount) return nullptr;
        return &list->points[index];
    }
};
