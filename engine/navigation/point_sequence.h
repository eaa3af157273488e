#pragma once

// A route or path: a count of points, the index of the point reached, and the points; each
// point names the polygon it lies on, and a path may name the link object it leads into.

#include <cstdint>

#include "engine/world/location_ref.h"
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
    // The polygon reference of point i; 0 when it names none.
    virtual uint64_t GetPointRef(uint32_t i) const {
        (void)i;
        return 0;
    }
    // The id of the link object the sequence leads into (ObjectId::kNone for none).
    virtual uint32_t GetLinkObjectId() const { return UINT32_MAX; }

    // At its end: two points or more and the index past the last.
    static bool IsAtEnd(const PointSequence* sequence) {
        return sequence->count >= 2 && sequence->GetIndex() >= sequence->count;
    }
    // The location of the last point, placed by `frame`, on the polygon the point names; the
    // empty location for an empty sequence.
    static LocationRef GetEndLocation(const PointSequence* sequence, const Transform& frame);
    // The length along the points.
    static float GetLength(const PointSequence* sequence);
    // The point `distance` along the points: the first for a distance at or below 0, the last
    // beyond the length; the origin for an empty sequence.
    static Vec4 PointAtDistance(const PointSequence* sequence, float distance);

    uint32_t count = 0;
    uint32_t index = 0;
};
