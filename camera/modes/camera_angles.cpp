/*
 * Wraps angles in degrees and blends them across the half-turn seam: 170 to -170 at t = 0.5 is
 * blended as 170 to 190 and gives 180, not 0.
 */
#include "camera/modes/camera_angles.h"

#include <cmath>

float* WrapDegrees(float* out, float angle) {
    float a = std::fmod(angle, 360.0f);
    if (a < -180.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    *out = a;
    return out;
}

float* LerpDegrees(float* out, float from, float to, float t) {
    const float difference = to - from;
    if (difference >= 180.0f) to -= 360.0f;
    if (difference <= -180.0f) to += 360.0f;
    return WrapDegrees(out, (1.0f - t) * from + t * to);
}
