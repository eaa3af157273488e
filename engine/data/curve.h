#pragma once

// A value curve: points (x, y) in ascending x, read by linear interpolation and held flat
// beyond its first and last points.

#include <cstdint>

struct CurvePoint {
    float x;
    float y;
};

struct Curve {
    const CurvePoint* points;
    int32_t count;

    // 0 for a curve without points (or a null curve).
    static float Evaluate(float x, const Curve* curve);
    // The response-curve reading of tuning records: the same reading as Evaluate.
    static float EvaluateB(float x, const Curve* curve) { return Evaluate(x, curve); }
    // The largest y of the curve's points; 0 without points.
    static float GetMaxValue(const Curve* curve);
};
