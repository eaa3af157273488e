#include "engine/render/view_prediction.h"

#include <cmath>
#include <mutex>

namespace {

constexpr int32_t kViewCount = 2;
// Each step keeps this much of the turn and of the displacement of the step before.
constexpr float kTurnDecay = 0.9f;
constexpr float kDisplacementDecay = 0.9f;
constexpr float kHalfAngleFactor = 0.5f;
constexpr float kAxisEpsilon = 1.0e-8f;
// The camera's up axis stands in for a turn too small to give its own.
constexpr Vec4 kDefaultAxis{0.0f, 0.0f, 1.0f, 0.0f};

std::mutex g_motionLock;
CameraMotion g_motions[kViewCount] = {};

bool ValidView(int32_t view) {
    return view >= 0 && view < kViewCount;
}

// The step rotation about unit `axis` by `angle` times the half-angle factor, normalised.
Quat StepRotation(const Vec4& axis, float angle) {
    const float h = angle * kHalfAngleFactor;
    const float s = std::sin(h);
    Quat q{axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (length > 0.0f) q = Quat{q.x / length, q.y / length, q.z / length, q.w / length};
    return q;
}

}  // namespace

namespace View {

CameraMotion GetCameraMotion(int32_t view) {
    if (!ValidView(view)) return CameraMotion{};
    std::lock_guard lock(g_motionLock);
    return g_motions[view];
}

void SetCameraMotion(int32_t view, const CameraMotion& motion) {
    if (!ValidView(view)) return;
    std::lock_guard lock(g_motionLock);
    g_motions[view] = motion;
}

}  // namespace View

namespace ViewPrediction {

void GetProjectionValues(const CameraView* camera, float* a, float* b) {
    // The sides open by the half width, the top and bottom by the half height = a/b.
    float halfWidth = 0.0f;
    float halfHeight = 0.0f;
    CameraView::GetHalfExtents(camera, &halfWidth, &halfHeight);
    *b = 1.0f / halfWidth;
    *a = halfHeight * *b;
}

bool IsPointInViewPyramid(float a, float b, const Transform& camera, const Vec4& point) {
    const Vec4 f = Transform::Forward(&camera);
    const Vec4 r = Transform::Rotate(&camera, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 u = Transform::Rotate(&camera, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    const float side = 1.0f / std::sqrt(1.0f + b * b);
    const float vertical = 1.0f / std::sqrt(a * a + b * b);
    const Vec4 normals[4] = {(f - r * b) * side, (f + r * b) * side, (f * a + u * b) * vertical,
                             (f * a - u * b) * vertical};
    for (const Vec4& n : normals)
        if (Dot3(camera.position, n) > Dot3(point, n)) return false;
    return true;
}

bool PredictVisibilityChange(const Vec4& point, float* time) {
    const CameraView* camera = View::GetCamera(0);
    if (camera == nullptr) return false;
    float a = 0.0f;
    float b = 0.0f;
    GetProjectionValues(camera, &a, &b);
    Transform t = camera->transform;
    const CameraMotion motion = View::GetCameraMotion(0);
    const Quat& s = motion.rotationStep;
    const float vectorLength = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    float angle = -2.0f * std::atan2(vectorLength, s.w);
    const Vec4 axis = vectorLength * vectorLength > kAxisEpsilon
                          ? Vec4{s.x / vectorLength, s.y / vectorLength, s.z / vectorLength, 0.0f}
                          : kDefaultAxis;
    Vec4 v = motion.displacement * -1.0f;
    const bool seen = IsPointInViewPyramid(a, b, t, point);
    for (int32_t i = 0; i < kSteps; ++i) {
        angle *= kTurnDecay;
        v = v * kDisplacementDecay;
        Transform step;
        Transform::InitIdentity(&step);
        step.rotation = StepRotation(axis, angle);
        t.position = t.position + Transform::Rotate(&t, v);
        Transform turned;
        Transform::Multiply(&turned, &step, &t);
        t.rotation = turned.rotation;
        if (IsPointInViewPyramid(a, b, t, point) != seen) {
            *time = static_cast<float>(i) / kStepsPerSecond;
            return seen;
        }
    }
    *time = kNoChange;
    return seen;
}

}  // namespace ViewPrediction
