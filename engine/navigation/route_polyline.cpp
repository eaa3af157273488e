/*
 * Measures a route by walking its segments and summing their lengths, in world units. A distance
 * or fraction is first located as a segment and a parameter within it, from which position,
 * direction and side vector are computed; the nearest-point search goes the other way, from a
 * point to a distance. Lengths are not cached, so each query that needs them walks the points
 * again.
 */
#include "engine/navigation/route_polyline.h"

#include <algorithm>
#include <cmath>

#include "engine/render/debug_draw.h"

namespace {

// The closed flag is not consulted: a route of 4 points has 3 segments here, without one from the
// last point back to the first. A null entry has none, so loops over this count never touch its
// points.
int32_t SegmentCount(const RouteEntry* entry) {
    return entry != nullptr && entry->pointCount >= 2 ? entry->pointCount - 1 : 0;
}

float SegmentLength(const RouteEntry* entry, int32_t segment) {
    return std::sqrt(DistanceSquared3(entry->points[segment + 1], entry->points[segment]));
}

// The parameter along the segment of the point nearest to `point`, in [0, 1].
float NearestOnSegment(const Vec4& a, const Vec4& b, const Vec4& point) {
    const Vec4 ab = b - a;
    const float squared = Dot3(ab, ab);
    // Written as a negation so that a NaN also ends here, as does a segment whose points coincide.
    if (!(squared > 0.0f)) return 0.0f;
    return std::clamp(Dot3(point - a, ab) / squared, 0.0f, 1.0f);
}

}  // namespace

namespace Route {

int32_t GetPointCount(const RouteEntry* entry) {
    return entry != nullptr ? entry->pointCount : 0;
}

Vec4 GetPoint(const RouteEntry* entry, int32_t index) {
    if (entry == nullptr || index < 0 || index >= entry->pointCount) return Vec4{};
    return entry->points[index];
}

// Zero for a null entry or one of fewer than two points, since the loop then has nothing to add.
float GetLength(const RouteEntry* entry) {
    float length = 0.0f;
    for (int32_t i = 0; i < SegmentCount(entry); ++i) length += SegmentLength(entry, i);
    return length;
}

void LocateFraction(const RouteEntry* entry, RouteLocation* out, float fraction) {
    // The fraction is scaled by the full length and then walked as a distance, so one above 1 ends
    // on the last segment with t at 1.
    LocateDistance(entry, out, fraction * GetLength(entry));
}

void LocateDistance(const RouteEntry* entry, RouteLocation* out, float distance) {
    *out = RouteLocation{0, 0.0f};
    const int32_t segments = SegmentCount(entry);
    if (segments == 0) return;
    // A negative distance starts at the first point. With segments of 3 and 5, a distance of 4
    // leaves 1 after the first and gives segment 1 with t 0.2.
    float remaining = std::max(distance, 0.0f);
    for (int32_t i = 0; i < segments; ++i) {
        const float length = SegmentLength(entry, i);
        // The last segment takes whatever remains, so a distance beyond the route, or a rounding
        // remainder, still gets a location.
        if (remaining <= length || i == segments - 1) {
            out->segment = static_cast<uint32_t>(i);
            // The cap matters for that overshoot on the last segment; a segment without length
            // takes t 0 to avoid dividing by zero.
            out->t = length > 0.0f ? std::min(remaining / length, 1.0f) : 0.0f;
            return;
        }
        remaining -= length;
    }
}

void PositionAt(const RouteEntry* entry, Vec4* out, uint32_t segment, float t) {
    if (entry == nullptr || entry->pointCount <= 0) {
        *out = Vec4{};
        return;
    }
    const int32_t segments = SegmentCount(entry);
    // A single point has no segment to interpolate, so it is the position for any segment and t.
    if (segments == 0) {
        *out = entry->points[0];
        return;
    }
    // A segment index beyond the last uses the last one. The parameter is not clamped here: values
    // outside 0 to 1 extend the segment's line.
    const int32_t s = std::min(static_cast<int32_t>(segment), segments - 1);
    *out = entry->points[s] + (entry->points[s + 1] - entry->points[s]) * t;
}

void DirectionAt(const RouteEntry* entry, Vec4* out, uint32_t segment, float) {
    const int32_t segments = SegmentCount(entry);
    if (segments == 0) {
        *out = Vec4{};
        return;
    }
    const int32_t s = std::min(static_cast<int32_t>(segment), segments - 1);
    *out = entry->points[s + 1] - entry->points[s];
}

void FrameAt(const RouteEntry* entry, uint32_t segment, float t, Vec4* position, Vec4* second,
             Vec4* direction) {
    PositionAt(entry, position, segment, t);
    DirectionAt(entry, direction, segment, t);
    // Height is left out so that the side vector stays level on a slope. Direction (0, 0, 2) gives
    // side (1, 0, 0); a vertical or zero direction has no side and gives zero.
    const float horizontal = std::sqrt(direction->x * direction->x + direction->z * direction->z);
    *second =
        horizontal > 0.0f ? Vec4{direction->z / horizontal, 0.0f, -direction->x / horizontal, 0.0f} : Vec4{};
}

void FrameAtDistance(const RouteEntry* entry, float distance, Vec4* position, Vec4* second, Vec4* direction) {
    RouteLocation location;
    // Fills the location in every case, a null entry included, so it may be declared without
    // initial values.
    LocateDistance(entry, &location, distance);
    FrameAt(entry, location.segment, location.t, position, second, direction);
}

float NearestFraction(const RouteEntry* entry, const Vec4& point) {
    float fraction = 0.0f;
    NearestDistance(entry, point, nullptr, &fraction);
    return fraction;
}

// Compares the nearest point of each segment while adding up the length walked so far. With
// segments of 3 and 5 and the best point at t 0.4 of the second, the result is 3 + 0.4 * 5 = 5.
// Both output pointers may be null.
float NearestDistance(const RouteEntry* entry, const Vec4& point, Vec4* nearest, float* fraction) {
    float bestSquared = INFINITY;
    float bestDistance = 0.0f;
    // Without segments the loop changes nothing: a single point is itself the nearest, and an
    // empty route gives zero.
    Vec4 bestPoint = GetPoint(entry, 0);
    float along = 0.0f;
    for (int32_t i = 0; i < SegmentCount(entry); ++i) {
        const Vec4& a = entry->points[i];
        const Vec4& b = entry->points[i + 1];
        const float t = NearestOnSegment(a, b, point);
        const Vec4 candidate = a + (b - a) * t;
        const float squared = DistanceSquared3(candidate, point);
        const float length = SegmentLength(entry, i);
        // The strict comparison keeps the earlier of two equal candidates, so a shared corner is
        // counted at the end of the segment before it.
        if (squared < bestSquared) {
            bestSquared = squared;
            bestDistance = along + t * length;
            bestPoint = candidate;
        }
        along += length;
    }
    if (nearest != nullptr) *nearest = bestPoint;
    // After the loop this sum is the whole length; zero length would otherwise divide zero by
    // zero.
    if (fraction != nullptr) *fraction = along > 0.0f ? bestDistance / along : 0.0f;
    return bestDistance;
}

float DistanceAtFraction(const RouteEntry* entry, float fraction) {
    return fraction * GetLength(entry);
}

const char* GetName(const RouteEntry* entry) {
    return entry != nullptr && entry->data != nullptr ? entry->data->name : "";
}

void DebugDraw(const RouteEntry* entry, const RouteDrawParams& params) {
    const int32_t segments = SegmentCount(entry);
    if (segments == 0) return;
    const float length = GetLength(entry);
    // Both ends become distances along the route, to be compared with the length walked so far.
    const float from = std::clamp(params.from, 0.0f, 1.0f) * length;
    const float to = std::clamp(params.to, 0.0f, 1.0f) * length;
    float along = 0.0f;
    for (int32_t i = 0; i < segments; ++i) {
        const float segment = SegmentLength(entry, i);
        // The part of this segment inside the drawn range. With segments of 4 and 6 and a range of
        // 0.3 to 0.7, the range is 3 to 7: the first is drawn from 0.75 to 1 and the second from 0
        // to 0.5. An empty overlap draws nothing, as does a range whose start is not below its
        // end.
        const float start = std::max(from, along);
        const float end = std::min(to, along + segment);
        if (segment > 0.0f && start < end) {
            const Vec4& a = entry->points[i];
            const Vec4 d = entry->points[i + 1] - a;
            DebugDraw::Line(a + d * ((start - along) / segment), a + d * ((end - along) / segment),
                            params.colour);
        }
        along += segment;
    }
}

}  // namespace Route
