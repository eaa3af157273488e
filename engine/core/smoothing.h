#pragma once

// Frame-rate independent smoothing of a value toward a target: after `halfTime` seconds half
// of the distance is gone, whatever the frame steps were.

#include <cmath>

inline float SmoothTowards(float current, float target, float halfTime, float dt) {
    if (halfTime <= 0.0f) return target;
    const float keep = std::exp2(-dt / halfTime);
    return target + (current - target) * keep;
}
