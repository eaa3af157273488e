#pragma once

// A route or path: a count of points, the index of the point reached, and the points.

#include <cstdint>

#include "engine/world/transform.h"

class PointSequence {
public:
    virtual ~PointSequence() = default;
    virtual uint32_t GetIndex() const { return index; }
    // Writes point i (the origin for an index outside the points); returns out.
    virtual Vec4* GetPoint(uint32_t i, Vec4* out) const {
        *out = Vec4{};
        (void)i;
        return out;
    }

    // At its end: two points or more and the index past the last.
    static bool IsAtEnd(const PointSequence* sequence) {
        return sequence->count >= 2 && sequence->GetIndex() >= sequence->count;
    }

    uint32_t count = 0;
    uint32_t index = 0;
};
