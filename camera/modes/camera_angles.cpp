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
    float d = std::fmod(to - from, 360.0f);
    if (d >= 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    const float target = from + d;
    return WrapDegrees(out, (1.0f - t) * from + t * target);
}
