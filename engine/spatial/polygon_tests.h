#pragma once

// Two small tests of the door's sensing: where a segment meets a plane, and whether a point of
// a polygon's plane lies inside the polygon.

#include <cstdint>

#include "engine/world/transform.h"

// False when the segment a-b runs parallel to the plane through `point` with `normal`;
// otherwise the parameter (0 at a, 1 at b; outside [0, 1] beyond the ends) and the hit point.
bool IntersectSegmentPlane(const Vec4& a, const Vec4& b, const Vec4& point, const Vec4& normal,
                           float* parameter, Vec4* hit);
// Whether p, taken into the plane of the convex polygon, lies inside it (edges included).
bool PolygonContains(const Vec4* corners, int32_t count, const Vec4& p);
