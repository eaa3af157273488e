/*
 * Measures and samples a sequence of points through its virtual accessors, so the same walks serve
 * whichever subclass stores the points. The end location also takes the polygon reference of the
 * last point.
 */
#include "engine/navigation/point_sequence.h"

#include <cmath>

LocationRef PointSequence::GetEndLocation(const PointSequence* sequence, const Transform& frame) {
    LocationRef location;
    if (sequence->count == 0) return location;
    Vec4 last;
    sequence->GetPoint(sequence->count - 1, &last);
    const Vec4 placed = Transform::TransformPoint(&frame, last);
    location.position = Vec4{placed.x, placed.y, placed.z, 1.0f};
    location.polygonRef = sequence->GetPointRef(sequence->count - 1);
    return location;
}

float PointSequence::GetLength(const PointSequence* sequence) {
    float length = 0.0f;
    Vec4 previous;
    Vec4 point;
    for (uint32_t i = 0; i < sequence->count; ++i) {
        sequence->GetPoint(i, &point);
        if (i > 0) length += Distance3(previous, point);
        previous = point;
    }
    return length;
}

Vec4 PointSequence::PointAtDistance(const PointSequence* sequence, float distance) {
    Vec4 point;
    if (sequence->count == 0) return point;
    sequence->GetPoint(0, &point);
    float walked = 0.0f;
    for (uint32_t i = 1; i < sequence->count; ++i) {
        Vec4 next;
        sequence->GetPoint(i, &next);
        const float segment = Distance3(point, next);
        // With points at x 0, 3 and 7, distance 5 passes the first segment (3 is not above 5) and
        // stops in the second at t = (5 - 3) / 4 = 0.5, giving x 5. The fmax holds a negative
        // distance at the first point.
        if (walked + segment > distance) {
            const float t = segment > 0.0f ? std::fmax(0.0f, (distance - walked) / segment) : 0.0f;
            return Vec4{point.x + (next.x - point.x) * t, point.y + (next.y - point.y) * t,
                        point.z + (next.z - point.z) * t, point.w};
        }
        walked += segment;
        point = next;
    }
    return point;
}
