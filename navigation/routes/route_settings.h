#pragma once

// How a character travels a route network: the approach angle within which it counts as facing
// its target, the speed table it picks its speed mode and controller from by distance, and the
// pace factor and pace curve of its moves. Records are filed by name in the name registry.

#include <cstdint>

#include "engine/data/curve.h"

// One row of a speed table: taken while the target lies farther than the threshold, when the
// character faces it or the row has its always flag.
struct RouteSpeedEntry {
    float threshold;
    int32_t mode;
    uint64_t controller;
    uint8_t always;
    uint8_t padding[7];
};
static_assert(sizeof(RouteSpeedEntry) == 24, "a speed table entry is 24 bytes");

struct RouteSpeedTable {
    int32_t count;
    const RouteSpeedEntry* entries;
};

struct RouteSettings {
    float approachAngle = 0.0f;  // degrees
    const RouteSpeedTable* speedTable = nullptr;
    float paceFactor = 1.0f;
    const Curve* paceCurve = nullptr;  // null: no pace curve

    // The entry picked for a target at squared distance distanceSq: the rows are scanned in
    // order while the target lies beyond the row's threshold, and the last scanned row that is
    // always taken, or any scanned row when facing, is the answer; null when none is.
    static const RouteSpeedEntry* PickSpeed(const RouteSettings* settings, float distanceSq, bool facing);
};
