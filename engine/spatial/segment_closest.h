#pragma once

// Closest points between a point and a segment and between two segments (either may have no
// length), the standard clamped solution.

#include "engine/world/transform.h"

// The point of a-b closest to p; a for a segment of no length.
Vec4 ClosestPointOnSegment(const Vec4& p, const Vec4& a, const Vec4& b);
// *onFirst and *onSecond := the closest points of a0-a1 and b0-b1; returns their distance.
float ClosestPointsBetweenSegments(const Vec4& a0, const Vec4& a1, const Vec4& b0, const Vec4& b1,
                                   Vec4* onFirst, Vec4* onSecond);
