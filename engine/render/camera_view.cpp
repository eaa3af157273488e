/*
 * Builds camera views, projects world points through them and publishes the current view of each
 * slot. The builders start from InitDefault and then overwrite what the caller supplied, so the
 * remaining fields always hold defaults. The slots hold bare pointers: the atomics cover the
 * exchange of the pointer, not the view behind it, which its owner must keep alive while readers
 * may use it.
 */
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
    // The conjugate is the inverse only for a unit quaternion, so the rotation must be normalised.
    inverse.rotation =
        Quat{-transform.rotation.x, -transform.rotation.y, -transform.rotation.z, transform.rotation.w};
    return Transform::Rotate(&inverse, v);
}

}  // namespace

void CameraView::InitDefault(CameraView* view) {
    Transform::InitIdentity(&view->transform);
    view->fieldOfViewDegrees = 75.0f;
    view->aspect = 16.0f / 9.0f;
    view->lookPoint = view->transform.position;
}

CameraView* CameraView::FromTransform(CameraView* out, const Vec4& position, const Quat& rotation) {
    InitDefault(out);
    Transform::SetPosition(&out->transform, position);
    out->transform.rotation = rotation;
    out->lookPoint = out->transform.position;
    return out;
}

CameraView* CameraView::Compose(CameraView* out, const Transform& transform, const Vec4& lookPoint,
                                float fieldOfViewDegrees) {
    // This writes to out first, so transform and lookPoint must not refer to fields of out. The
    // aspect stays 16:9.
    InitDefault(out);
    out->transform = transform;
    out->lookPoint = lookPoint;
    out->fieldOfViewDegrees = fieldOfViewDegrees;
    return out;
}

bool CameraView::IsFinite(const CameraView* view) {
    const Vec4& p = view->transform.position;
    const Quat& q = view->transform.rotation;
    const Vec4& l = view->lookPoint;
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(q.x) &&
           std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) && std::isfinite(l.x) &&
           std::isfinite(l.y) && std::isfinite(l.z) && std::isfinite(view->fieldOfViewDegrees);
}

// Half sizes of the picture at distance 1. At the default 75 degrees, the half height is tan 37.5,
// about 0.767, and the half width about 1.364.
void CameraView::GetHalfExtents(const CameraView* camera, float* halfWidth, float* halfHeight) {
    *halfHeight = std::tan(camera->fieldOfViewDegrees * kDegreesToRadians * 0.5f);
    *halfWidth = *halfHeight * camera->aspect;
}

bool CameraView::ProjectToScreen(const CameraView* camera, float* x, float* y, const Vec4& point, bool clip,
                                 bool) {
    if (camera == nullptr) return false;
    const Vec4 local = ToCamera(camera->transform, point - camera->transform.position);
    // In the camera's frame y is depth, x right and z up. Points level with or behind the camera
    // are refused before the division by depth.
    if (local.y <= 0.0f) return false;
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    GetHalfExtents(camera, &halfWidth, &halfHeight);
    // With a half width of 1, a point 1 right and 2 ahead lands at 0.5 + 0.5 * 0.5 = 0.75.
    const float sx = 0.5f + 0.5f * (local.x / local.y) / halfWidth;
    const float sy = 0.5f - 0.5f * (local.z / local.y) / halfHeight;
    // Without clip, results outside 0 to 1 are passed on. On false, x and y are left as they were.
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
    // An index out of range is ignored; storing null empties the slot.
    if (view >= 0 && view < kViewCount) g_cameras[view].store(camera);
}

}  // namespace View
