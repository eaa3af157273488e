/*
 * Intersects a line with a plane and tests a point against a convex polygon, using only dot and
 * cross products.
 */
#include "engine/spatial/polygon_tests.h"

#include <cmath>

bool IntersectSegmentPlane(const Vec4& a, const Vec4& b, const Vec4& point, const Vec4& normal,
                           float* parameter, Vec4* hit) {
    const Vec4 along = b - a;
    const float denominator = Dot3(along, normal);
    // Nearly parallel counts as parallel, and both outputs stay unwritten. Otherwise, from y = 0
    // to y = 10 with a plane at y = 4 and normal (0, 1, 0), the parameter is 4 / 10 = 0.4.
    if (std::fabs(denominator) < 1.0e-12f) return false;
    *parameter = Dot3(point - a, normal) / denominator;
    *hit = a + along * *parameter;
    hit->w = 1.0f;
    return true;
}

// The point is inside when it lies on the same side of every edge, so either winding works. The
// normal comes from the first three corners, which must not lie on one line.
bool PolygonContains(const Vec4* corners, int32_t count, const Vec4& p) {
    if (count < 3) return false;
    const Vec4 normal = Cross3(corners[1] - corners[0], corners[2] - corners[0]);
    float sign = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const Vec4& from = corners[i];
        const Vec4& to = corners[(i + 1) % count];
        const float side = Dot3(Cross3(to - from, p - from), normal);
        // A point on the line of this edge decides nothing here; the other edges may still reject
        // it.
        if (side == 0.0f) continue;
        if (sign == 0.0f) sign = side;
        if ((side > 0.0f) != (sign > 0.0f)) return false;
    }
    return true;
}
