/*
 * Charges a step its length plus kPathObstaclePenalty times half the chord that its line cuts
 * through each obstacle.
 */
#include "world/path_cost.h"

#include <cmath>

float ComputePathCost(const PathCostContext* context, const Vec4* from, const Vec4* to) {
    const Vec4 v = *to - *from;
    const float vv = Dot3(v, v);
    const float length = std::sqrt(vv);
    float crossed = 0.0f;
    const uint32_t count = context != nullptr ? context->obstacleCount : 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The whole line through the step counts, not only the part between its ends.
        const Vec4 w = *from - context->centres[i];
        const float vw = Dot3(v, w);
        const float discriminant = vw * vw - vv * (Dot3(w, w) - kPathObstacleRadius * kPathObstacleRadius);
        // A step of length 3 through one centre gives sqrt(2.25) / 9 * 3 = 0.5 and costs 5. A
        // zero-length step has discriminant 0 and so never reaches the division.
        if (discriminant > 0.0f) crossed += std::sqrt(discriminant) / vv * length;
    }
    return length + crossed * kPathObstaclePenalty;
}
