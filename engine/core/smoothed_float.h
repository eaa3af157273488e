#pragma once

// A float that follows a target value smoothly: each update closes the gap by the part the
// rate gives for the time passed, never by more than the limit allows in that time.

#include <algorithm>
#include <cmath>

namespace SmoothedFloat {

// Moves *value toward target over `elapsed` seconds and returns it. A gap within `tolerance`
// is closed at once; `rate` is per second (the gap shrinks by 1 - e^(-rate x elapsed)) and
// `limit` caps the change per second (0: no cap).
inline float Update(float* value, float target, float tolerance, float elapsed, float rate, float limit) {
    const float gap = target - *value;
    if (std::fabs(gap) <= tolerance || elapsed <= 0.0f) {
        if (std::fabs(gap) <= tolerance) *value = target;
        return *value;
    }
    float step = gap * (1.0f - std::exp(-rate * elapsed));
    if (limit > 0.0f) step = std::clamp(step, -limit * elapsed, limit * elapsed);
    *value += step;
    return *value;
}

}  // namespace SmoothedFloat
