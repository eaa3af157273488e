#include "character/class/screen_projection.h"

#include <algorithm>

bool ProjectToScreenClamped(float out[2], const Camera* camera, const Vec4& point, float margin) {
    float x = 0.0f;
    float y = 0.0f;
    if (!Camera::ProjectToScreen(camera, point, &x, &y)) return false;
    const float inset = std::clamp(margin, 0.0f, 0.5f);  // a wider margin leaves only the centre
    out[0] = std::clamp(x, inset, 1.0f - inset);
    out[1] = std::clamp(y, inset, 1.0f - inset);
    return true;
}
