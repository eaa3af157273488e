#pragma once

// The path object a character travels along (the engine's kind 0x19097f51417c39d2): the two
// horizontal directions its travel blends between, the two points it stores and the last point
// it reached. Headless, it keeps what a caller reads and how often the engine moved it. Its
// count of path points, its scale and the curve of its record shape how far a follower keeps
// to the side of it.

#include <cstdint>

#include "engine/data/curve.h"
#include "engine/world/transform.h"

struct TravelPath {
    static constexpr uint64_t kKind = 0x19097f51417c39d2;
    uint64_t kind = kKind;
    Vec4 directions[2] = {};
    Vec4 points[2] = {};
    Vec4 lastPoint{};
    uint32_t relocations = 0;
    int32_t count = 0;
    float scale = 1.0f;
    const Curve* curve = nullptr;  // its record's curve, not owned; null reads as 0

    static bool IsOfKind(const TravelPath* path) { return path != nullptr && path->kind == kKind; }
    // The engine's relocation of the object for its owner; it answers the object.
    static TravelPath* Relocate(TravelPath* path) {
        if (path != nullptr) ++path->relocations;
        return path;
    }
};
