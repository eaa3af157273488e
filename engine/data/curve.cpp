#include "engine/data/curve.h"

float Curve::Evaluate(float x, const Curve* curve) {
    if (curve == nullptr || curve->count <= 0 || curve->points == nullptr) return 0.0f;
    const CurvePoint* p = curve->points;
    if (x <= p[0].x) return p[0].y;
    for (int32_t i = 1; i < curve->count; ++i) {
        if (x > p[i].x) continue;
        const float span = p[i].x - p[i - 1].x;
        if (span <= 0.0f) return p[i].y;
        return p[i - 1].y + (p[i].y - p[i - 1].y) * (x - p[i - 1].x) / span;
    }
    return p[curve->count - 1].y;
}

float Curve::GetMaxValue(const Curve* curve) {
    if (curve == nullptr || curve->count <= 0 || curve->points == nullptr) return 0.0f;
    float most = curve->points[0].y;
    for (int32_t i = 1; i < curve->count; ++i) most = curve->points[i].y > most ? curve->points[i].y : most;
    return most;
}
