#include "engine/render/camera_view.h"

#include <atomic>
#include <cmath>

namespace {

constexpr int32_t kViewCount = 4;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
std::atomic<CameraView*> g_cameras[kViewCount] = {};

// The vector in the camera's frame: the conjugate rotation applied.
Vec4 ToCamera(const Transform& transform, const Vec4& v) {
    Transform inverse = transform;
    inverse.rotation = Quat{-transform.rotation.x, -transform.rotation.y, -transform.rotation.z, transform.rotation.w};
    return Transform::Rotate(&inverse, v);
}

}  // namespace

bool CameraView::ProjectToScreen(const CameraView* camera, float* x, float* y, const Vec4& point, bool clip, bool) {
    if (camera == nullptr) return false;
    const Vec4 local = ToCamera(camera->transform, point - camera->transform.position);
    if (local.y <= 0.0f) return false;
    const float halfHeight = std::tan(camera->fieldOfViewDegrees * kDegreesToRadians * 0.5f);
    const float halfWidth = halfHeight * camera->aspect;
    const float sx = 0.5f + 0.5f * (local.x / local.y) / halfWidth;
    const float sy = 0.5f - 0.5f * (local.z / local.y) / halfHeight;
    if (clip && (sx < 0.0f || sx > 1.0f || sy < 0.0f || sy > 1.0f)) return false;
    *x = sx;
    *y = sy;
    return true;
}

namespace View {

CameraView* GetCamera(int32_t view) {
    return view >= 0 && view < kViewCount ? g_cameras[view].load() : nullptr;
}

void SetCamera(int32_t view, CameraView* camera) {
    if (view >= 0 && view < kViewCount) g_cameras[view].store(camera);
}

}  // namespace View
