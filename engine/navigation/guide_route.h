#pragma once

// A route as guides follow it: its points in order, each with a transform, and its info record
// of per-point values. Distances along it run from 0 at the first point; a route holds any
// number of points, and readers that keep a table of them cap it at their own size.

#include <cstdint>
#include <vector>

#include "engine/navigation/route_info.h"
#include "engine/world/transform.h"

struct GuideRoute {
    std::vector<Transform> points;
    std::vector<float> along;  // the distance along the route at each point
    RouteInfo info;
};

// A place on a route: a segment (from its point to the next) and the distance into it.
struct RouteSegmentPos {
    int32_t segment;
    float offset;
};

namespace Route {

// Appends a point and its distance along the route.
void AddPoint(GuideRoute* route, const Transform& point);
void AddPoint(GuideRoute* route, const Vec4& position);
void Clear(GuideRoute* route);

int32_t PointCount(const GuideRoute* route);
// The point's position and transform; index 0..PointCount-1.
Vec4 PointPosition(const GuideRoute* route, int32_t index);
Transform PointTransform(const GuideRoute* route, int32_t index);
const RouteInfo* Info(const GuideRoute* route);
// The distance along the route of the route place nearest to `position` (of two equally near
// segments the earlier one); 0 for a route of fewer than two points and for every position
// that lies before the first point.
float DistanceAlong(const GuideRoute* route, const Vec4& position);
// The segment holding distance `s`, clamped to the route's ends.
RouteSegmentPos SegmentAt(const GuideRoute* route, float s);
Vec4 PositionOnSegment(const GuideRoute* route, const RouteSegmentPos& place);
// The segment's own vector (not normalised) at a fraction into it; zero for a route of fewer
// than two points. All of a straight segment points one way, so the fraction changes nothing.
Vec4 SegmentDirection(const GuideRoute* route, int32_t segment, float fraction);

}  // namespace Route
