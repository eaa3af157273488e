/*
 * Finds closest points as fractions along the segments, each held to 0..1 so that the answer never
 * leaves a segment. Segments of no length are handled apart, since their squared length would be a
 * zero divisor.
 */
#include "engine/spatial/segment_closest.h"

#include <algorithm>

Vec4 ClosestPointOnSegment(const Vec4& p, const Vec4& a, const Vec4& b) {
    const Vec4 d = b - a;
    const float length = Dot3(d, d);
    if (length <= 0.0f) return a;
    return a + d * std::clamp(Dot3(p - a, d) / length, 0.0f, 1.0f);
}

float ClosestPointsBetweenSegments(const Vec4& a0, const Vec4& a1, const Vec4& b0, const Vec4& b1,
                                   Vec4* onFirst, Vec4* onSecond) {
    const Vec4 d1 = a1 - a0;
    const Vec4 d2 = b1 - b0;
    const Vec4 r = a0 - b0;
    const float a = Dot3(d1, d1);
    const float e = Dot3(d2, d2);
    const float f = Dot3(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    // Only the first segment is a point here, so it is projected onto the second; when both are
    // points, s and t stay 0.
    if (a <= 0.0f && e > 0.0f) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else if (a > 0.0f) {
        const float c = Dot3(d1, r);
        if (e <= 0.0f) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = Dot3(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments: any s will do; the start keeps the answer stable.
            s = denom > 0.0f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            // The best t for this s. If it falls outside 0..1 it is clamped and s is solved again
            // for that end. For (0,0)-(4,0) and (1,1)-(2,2), s starts at 0 and t at -1; with t
            // held at 0, s becomes 0.25, giving (1,0) and (1,1).
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    *onFirst = a0 + d1 * s;
    *onSecond = b0 + d2 * t;
    return Distance3(*onFirst, *onSecond);
}
