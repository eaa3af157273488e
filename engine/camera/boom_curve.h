#pragma once

// The camera boom: over one parameter t in [0, 1) a curve gives the camera's distance from
// its pivot and its height above it, and a second channel pair the reach and lift of the
// pivot's own collision offset. Knots are evenly spaced in t and joined linearly.

#include <cstddef>
#include <cstdint>

#include "engine/world/transform.h"

class PropertyTree;

// The curve's data as a settings record carries it: distance and height at eight knots, then
// reach at four knots and lift at four knots; a key word and a word whose first byte (1 by
// default) keeps the curve in use.
struct BoomCurveSettings {
    static constexpr int32_t kKnots = 8;
    static constexpr int32_t kReachKnots = 4;

    float distance[kKnots];
    float height[kKnots];
    float reachLift[kKnots];  // reach at 0..3, lift at 4..7
    uint64_t key;
    uint8_t enabled;
    uint8_t spare[3];

    // Reads the three knot lists under "BoomDistance", "BoomHeight" and "BoomReachLift" where
    // the tree has them; what is missing keeps its value.
    static void ReadSettings(BoomCurveSettings* part, const PropertyTree* source);
};
static_assert(sizeof(BoomCurveSettings) == 3 * 32 + 8 + 8);

struct BoomCurve {
    // The data the curve reads: the settings part it was built from, or the defaults when
    // that part holds no curve (all distances 0 or the curve switched off).
    const BoomCurveSettings* data;
    const BoomCurveSettings* source;

    static const BoomCurveSettings* DefaultData();

    static void Build(BoomCurve* curve, const BoomCurveSettings* part, const BoomCurveSettings* defaults);
    static void Rebuild(BoomCurve* curve);
    // Distance and height at t.
    static void Evaluate(const BoomCurve* curve, float t, float* distance, float* height);
    // Reach and lift at t (the second t is where the lift is read).
    static void EvaluateReach(const BoomCurve* curve, float t, float liftT, float* reach, float* lift);
    // The point the camera at t looks toward: the pivot raised by the lift at t. `direction`
    // and `boomDirection` are the planar view direction and the curve's direction at t.
    static Vec4 PointAt(const BoomCurve* curve, const Vec4& pivot, const Vec4& direction, float t,
                        const Vec4& boomDirection);
    // t moved by step, held inside [0, 1).
    static float Step(const BoomCurve* curve, float t, float step);
    // Moves the curve's pointers that lie in [oldBegin, oldEnd) by delta.
    static void Relocate(BoomCurve* curve, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
};
