#pragma once

// A registered route as a polyline: its length, positions and directions at a location, and
// the point nearest to a given one. Fractions and distances here are raw: 0 at the first
// point. A null entry answers zeros, so a caller holding a stale route reads nothing wrong.

#include <cstdint>

#include "engine/navigation/route_ref.h"

// A place on a polyline: the segment and the parameter within it, 0 at its start point.
struct RouteLocation {
    uint32_t segment;
    float t;
};

// The part of a route to draw, as raw fractions, and its colour.
struct RouteDrawParams {
    float from;
    float to;
    uint32_t colour;
};

namespace Route {

int32_t GetPointCount(const RouteEntry* entry);
Vec4 GetPoint(const RouteEntry* entry, int32_t index);
float GetLength(const RouteEntry* entry);
// Clamped to the route's ends.
void LocateFraction(const RouteEntry* entry, RouteLocation* out, float fraction);
void LocateDistance(const RouteEntry* entry, RouteLocation* out, float distance);
void PositionAt(const RouteEntry* entry, Vec4* out, uint32_t segment, float t);
// The segment's own vector, not normalised.
void DirectionAt(const RouteEntry* entry, Vec4* out, uint32_t segment, float t);
// The position, the horizontal side vector (unit, to the right of the direction) and the
// direction at the location.
void FrameAt(const RouteEntry* entry, uint32_t segment, float t, Vec4* position, Vec4* second,
             Vec4* direction);
void FrameAtDistance(const RouteEntry* entry, float distance, Vec4* position, Vec4* second, Vec4* direction);
float NearestFraction(const RouteEntry* entry, const Vec4& point);
// The raw distance of the route point nearest to `point`; that point and its raw fraction
// when asked for. Of two equally near points the earlier one along the route is taken.
float NearestDistance(const RouteEntry* entry, const Vec4& point, Vec4* nearest, float* fraction);
float DistanceAtFraction(const RouteEntry* entry, float fraction);
// The route's name, or "" when it has no data.
const char* GetName(const RouteEntry* entry);
void DebugDraw(const RouteEntry* entry, const RouteDrawParams& params);

}  // namespace Route
