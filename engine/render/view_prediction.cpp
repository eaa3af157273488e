#include "engine/render/view_prediction.h"

#include <immintrin.h>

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

// 1 / sqrt(x) in each lane: the hardware estimate refined by one Newton step.
__m128 ReciprocalSqrt(__m128 x) {
    const __m128 estimate = _mm_rsqrt_ps(x);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 three = _mm_set1_ps(3.0f);
    const __m128 square = _mm_mul_ps(estimate, estimate);
    return _mm_mul_ps(_mm_mul_ps(half, estimate), _mm_sub_ps(three, _mm_mul_ps(x, square)));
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

// The four planes are tested at once: each lane holds one plane's normal, built from the
// camera's axes, and compares dot(P, n) with dot(X, n) as the scalar test would.
bool IsPointInViewPyramid(float a, float b, const Transform& camera, const Vec4& point) {
    const Vec4 f = Transform::Forward(&camera);
    const Vec4 r = Transform::Rotate(&camera, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 u = Transform::Rotate(&camera, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    // Lanes 0 and 1: 1 / sqrt(1 + b^2); lanes 2 and 3: 1 / sqrt(a^2 + b^2).
    const __m128 lengthSq = _mm_set_ps(a * a + b * b, a * a + b * b, 1.0f + b * b, 1.0f + b * b);
    const __m128 scale = ReciprocalSqrt(lengthSq);
    const __m128 fWeight = _mm_mul_ps(_mm_set_ps(a, a, 1.0f, 1.0f), scale);
    const __m128 rWeight = _mm_mul_ps(_mm_set_ps(0.0f, 0.0f, b, -b), scale);
    const __m128 uWeight = _mm_mul_ps(_mm_set_ps(-b, b, 0.0f, 0.0f), scale);
    const auto axis = [&](float fc, float rc, float uc) {
        return _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(fc), fWeight), _mm_mul_ps(_mm_set1_ps(rc), rWeight)),
            _mm_mul_ps(_mm_set1_ps(uc), uWeight));
    };
    const __m128 nx = axis(f.x, r.x, u.x);
    const __m128 ny = axis(f.y, r.y, u.y);
    const __m128 nz = axis(f.z, r.z, u.z);
    const auto dot = [&](const Vec4& v) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(v.x), nx), _mm_mul_ps(_mm_set1_ps(v.y), ny)),
                          _mm_mul_ps(_mm_set1_ps(v.z), nz));
    };
    return _mm_movemask_ps(_mm_cmpgt_ps(dot(camera.position), dot(point))) == 0;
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
