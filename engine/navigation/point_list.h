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
    uint8_t reduced = 0;  // the list of a reduced character: its owner probes less

    // A list for a character, reduced or not.
    static void Construct(PointList* list, bool reducedOwner) {
        *list = PointList{};
        list->reduced = reducedOwner ? 1 : 0;
    }

    // Entry `index`, or null outside the list (and for a null list).
    static ProbePoint* GetPoint(PointList* list, int32_t index) {
        if (list == nullptr || index < 0 || index >= kCount) return nullptr;
        return &list->points[index];
    }
};
