#pragma once

// A response curve of up to eight knots (x ascending, y belonging to x), evaluated piecewise
// linearly and held at its ends; a curve without knots is the neutral factor 1.0.

#include <cstdint>

struct KnotCurve {
    static constexpr int32_t kMaxKnots = 8;

    int32_t count;
    float x[kMaxKnots];
    float y[kMaxKnots];

    static float Evaluate(float x, const KnotCurve* curve);
    // The x of the first highest knot above the floor; 0 when no knot rises above it.
    static float PeakX(const KnotCurve* curve);
};
