#pragma once

// The engine's curve parameter of point tests: a count of up to 16 points (x, y), in rising
// x, evaluated piecewise linearly and held at the ends.

#include <cstdint>

struct CurveParameter {
    static constexpr int32_t kMaxPoints = 16;

    int32_t count;
    float points[kMaxPoints * 2];  // x0, y0, x1, y1, ...

    // A curve is set when it has any point.
    static bool IsSet(const CurveParameter* curve) { return curve->count != 0; }
};
static_assert(sizeof(CurveParameter) == 132);

namespace Curve {
// The curve at x; 0 for a curve without points.
float Evaluate(const CurveParameter* curve, float x);
}  // namespace Curve
