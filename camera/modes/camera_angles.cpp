#include "camera/modes/camera_angles.h"

#include <cmath>

float* WrapDegrees(float* out, float angle) {
    float a = std::fmod(angle, 360.0f);
    if (a < -180.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    *out = a;
    return out;
}
