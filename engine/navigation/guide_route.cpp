/*
 * Keeps a route as two parallel lists, the points and the running distance at each, and converts
 * between world positions, distances and places on segments. AddPoint and Clear change both lists
 * together, and the readers index one with positions taken from the other, so the lengths must
 * stay equal. DistanceAlong turns a position into a distance, SegmentAt turns a distance into a
 * segment and offset, and PositionOnSegment turns that back into a position.
 */
#include "engine/navigation/guide_route.h"

#include <algorithm>

namespace Route {

void AddPoint(GuideRoute* route, const Transform& point) {
    // Worked out before the push, while back() is still the previous point.
    const float along = route->points.empty()
                            ? 0.0f
                            : route->along.back() + Distance3(route->points.back().position, point.position);
    route->points.push_back(point);
    route->along.push_back(along);
}

void AddPoint(GuideRoute* route, const Vec4& position) {
    Transform point;
    Transform::InitIdentity(&point);
    point.position = Vec4{position.x, position.y, position.z, 1.0f};
    AddPoint(route, point);
}

void Clear(GuideRoute* route) {
    route->points.clear();
    route->along.clear();
}

int32_t PointCount(const GuideRoute* route) {
    return static_cast<int32_t>(route->points.size());
}

Vec4 PointPosition(const GuideRoute* route, int32_t index) {
    return route->points[static_cast<size_t>(index)].position;
}

Transform PointTransform(const GuideRoute* route, int32_t index) {
    return route->points[static_cast<size_t>(index)];
}

const RouteInfo* Info(const GuideRoute* route) {
    return &route->info;
}

float DistanceAlong(const GuideRoute* route, const Vec4& position) {
    const int32_t count = PointCount(route);
    float best = 0.0f;
    float bestSquared = -1.0f;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const Vec4 a = PointPosition(route, i);
        const Vec4 segment = PointPosition(route, i + 1) - a;
        const float lengthSquared = Dot3(segment, segment);
        // A repeated point makes a segment of no length; t stays 0 there instead of dividing by
        // zero.
        float t = lengthSquared > 0.0f ? Dot3(position - a, segment) / lengthSquared : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const float squared = DistanceSquared3(position, a + segment * t);
        // On the route (0,0,0), (4,0,0), (4,0,4), the position (5,0,1) is 2 squared from the end
        // of the first segment and 1 squared from the second at t = 0.25, so the answer becomes 4
        // + 4 * 0.25 = 5.
        if (bestSquared >= 0.0f && squared >= bestSquared) continue;
        bestSquared = squared;
        best = route->along[static_cast<size_t>(i)] +
               (route->along[static_cast<size_t>(i) + 1] - route->along[static_cast<size_t>(i)]) * t;
    }
    return best;
}

RouteSegmentPos SegmentAt(const GuideRoute* route, float s) {
    const int32_t count = PointCount(route);
    if (count < 2 || s <= 0.0f) return RouteSegmentPos{0, 0.0f};
    for (int32_t i = 0; i + 1 < count; ++i) {
        const float end = route->along[static_cast<size_t>(i) + 1];
        // A distance exactly at a point belongs to the segment that ends there, and the last
        // segment takes whatever lies beyond the route. With points at 0, 4 and 8, s = 4 gives
        // segment 0 with offset 4, and s = 10 gives segment 1 with offset 4.
        if (s <= end || i + 2 == count) {
            const float start = route->along[static_cast<size_t>(i)];
            return RouteSegmentPos{i, std::min(s, end) - start};
        }
    }
    return RouteSegmentPos{0, 0.0f};
}

Vec4 PositionOnSegment(const GuideRoute* route, const RouteSegmentPos& place) {
    const int32_t count = PointCount(route);
    if (count == 0) return Vec4{};
    if (count < 2) return PointPosition(route, 0);
    // The place must name a segment with a point after it, as SegmentAt's answers do; the index is
    // not checked here.
    const Vec4 a = PointPosition(route, place.segment);
    const Vec4 segment = PointPosition(route, place.segment + 1) - a;
    const float length = route->along[static_cast<size_t>(place.segment) + 1] -
                         route->along[static_cast<size_t>(place.segment)];
    if (length <= 0.0f) return a;
    return a + segment * (place.offset / length);
}

Vec4 SegmentDirection(const GuideRoute* route, int32_t segment, float /*fraction*/) {
    const int32_t count = PointCount(route);
    if (count < 2 || segment < 0 || segment + 1 >= count) return Vec4{};
    return PointPosition(route, segment + 1) - PointPosition(route, segment);
}

}  // namespace Route
