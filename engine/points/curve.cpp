/*
 * Walks the points to the first segment that reaches x and interpolates there.
 */
#include "engine/points/curve.h"

#include <algorithm>

float Curve::Evaluate(const CurveParameter* curve, float x) {
    const int32_t count = std::clamp(curve->count, 0, CurveParameter::kMaxPoints);
    if (count == 0) return 0.0f;
    const float* p = curve->points;
    if (x <= p[0] || count == 1) return p[1];
    for (int32_t i = 1; i < count; ++i) {
        const float x0 = p[2 * i - 2];
        const float x1 = p[2 * i];
        // At a repeated x the earlier point wins: (0,0), (5,1), (5,3) give 1 at x = 5.
        if (x > x1) continue;
        if (x1 <= x0) return p[2 * i + 1];
        const float t = (x - x0) / (x1 - x0);
        return p[2 * i - 1] + (p[2 * i + 1] - p[2 * i - 1]) * t;
    }
    return p[2 * count - 1];
}
