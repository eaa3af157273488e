#include "character/class/screen_projection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kCentreX = kScreenWidth * 0.5f;
constexpr float kCentreY = kScreenHeight * 0.5f;
// The axis readings are kept off zero from below, so the border scale stays finite.
constexpr float kLowerClamp = -1.0f;
constexpr float kTiny = 1.0e-6f;
// A point at the camera itself is taken as straight behind it, below the centre.
constexpr Vec4 kFallbackDirection{0.0f, 0.0f, -1.0f, 0.0f};

Vec4 Rotated(const Quat& q, const Vec4& v) {
    Transform frame;
    frame.rotation = q;
    return Transform::Rotate(&frame, v);
}

}  // namespace

float* ProjectToScreenFallback(float out[2], const Camera* camera, const Vec4& point) {
    Quat look;
    Quat::FromDirection(&look, camera->forward, Vec4{0.0f, 1.0f, 0.0f, 0.0f}, Quat::kLookAlong);
    const Vec4 vertical = Rotated(look, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    // The engine's views put +x of their frame on the screen's right; the axis read here
    // points left so that (camera - point) reads rightwards for a point on the right.
    const Vec4 horizontal = Rotated(look, Vec4{-1.0f, 0.0f, 0.0f, 0.0f});
    Vec4 t = camera->position - point;
    const float length = Length3(t);
    t = length > kTiny ? t * (1.0f / length) : kFallbackDirection;
    const float u = std::clamp(Dot3(vertical, t), kLowerClamp, 1.0f);
    const float r = std::clamp(Dot3(horizontal, t), kLowerClamp, 1.0f);
    if (std::fabs(u) < kTiny && std::fabs(r) < kTiny) {
        // Straight behind: the bottom border, never the centre.
        out[0] = kCentreX;
        out[1] = kScreenHeight;
        return out;
    }
    const float byU = std::fabs(u) < kTiny ? INFINITY : kCentreY / std::fabs(u);
    const float byR = std::fabs(r) < kTiny ? INFINITY : kCentreX / std::fabs(r);
    const float scale = std::min(byU, byR);
    out[0] = r * scale + kCentreX;
    out[1] = u * scale + kCentreY;
    return out;
}

float* ProjectToScreenClamped(float out[2], const Camera* camera, const Vec4& point, float horizontalInset,
                              float verticalInset) {
    float x = kCentreX;
    float y = kCentreY;
    if (!Camera::IsPointInFront(camera, point) || !Camera::ProjectToScreen(camera, point, &x, &y)) {
        float border[2] = {kCentreX, kScreenHeight};
        if (camera != nullptr) ProjectToScreenFallback(border, camera, point);
        x = border[0];
        y = border[1];
    }
    out[0] = std::min(std::max(x, horizontalInset), kScreenWidth - horizontalInset);
    out[1] = std::min(std::max(y, verticalInset), kScreenHeight - verticalInset);
    return out;
}
