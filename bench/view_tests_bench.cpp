/*
 * Compares the engine's view pyramid test and its visibility prediction with scalar versions of
 * both, over the same 128 points. ViewScene registers its camera and a camera motion in view slot
 * 0 and derives the two projection values the pyramid tests take. The engine's prediction receives
 * just a point, so it depends on that registration, while the scalar one is handed the camera, the
 * motion and the values. Each benchmark folds its results into a sum that is kept alive, so the
 * work can't be dropped.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/render/camera_view.h"
#include "engine/render/view_prediction.h"

namespace {

constexpr int32_t kCharacters = 128;

// The marked points of 128 characters spread around and in front of a camera at the origin.
std::vector<Vec4> MarkedPoints() {
    std::vector<Vec4> points;
    for (int32_t i = 0; i < kCharacters; ++i) {
        // A step of 0.37 radians goes round the circle in about 17 points, while distances run
        // from 5 to 20 and heights from -2 to 2. Point 0 is thus straight along z at distance 5,
        // and later ones fall both inside and outside the view.
        const float angle = static_cast<float>(i) * 0.37f;
        const float distance = 5.0f + static_cast<float>(i % 16);
        points.push_back(Vec4{std::sin(angle) * distance, static_cast<float>(i % 5) - 2.0f,
                              std::cos(angle) * distance, 1.0f});
    }
    return points;
}

struct ViewScene {
    ViewScene() {
        CameraView::InitDefault(&camera);
        camera.fieldOfViewDegrees = 70.0f;
        // The view slot is given the address of this member, so the destructor clears the slot
        // before the camera goes away.
        View::SetCamera(0, &camera);
        View::SetCameraMotion(
            0, CameraMotion{Vec4{0.05f, 0.0f, 0.02f, 0.0f}, Quat{0.0f, 0.01f, 0.0f, 0.99995f}});
        ViewPrediction::GetProjectionValues(&camera, &a, &b);
    }
    ~ViewScene() {
        View::SetCamera(0, nullptr);
        View::SetCameraMotion(0, CameraMotion{});
    }
    CameraView camera;
    float a = 0.0f;
    float b = 0.0f;
    std::vector<Vec4> points = MarkedPoints();
};

// The plain peer: one plane after the other, each normalised with a division.
bool ScalarInViewPyramid(float a, float b, const Transform& camera, const Vec4& point) {
    const Vec4 f = Transform::Forward(&camera);
    const Vec4 r = Transform::Rotate(&camera, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    const Vec4 u = Transform::Rotate(&camera, Vec4{0.0f, 1.0f, 0.0f, 0.0f});
    // With depth d along the forward axis, the side planes keep points whose sideways offset is at
    // most d / b, and the other two keep heights up to d * a / b. For a = 0.5 and b = 1, a point
    // 10 ahead may be 10 to the side and 5 up. The factors make the normals unit length.
    const float side = 1.0f / std::sqrt(1.0f + b * b);
    const float vertical = 1.0f / std::sqrt(a * a + b * b);
    const Vec4 normals[4] = {(f - r * b) * side, (f + r * b) * side, (f * a + u * b) * vertical,
                             (f * a - u * b) * vertical};
    // Every plane passes through the camera position, so comparing the two projections tells the
    // side. A point exactly on a plane counts as inside, and the first plane that fails ends the
    // test.
    for (const Vec4& n : normals)
        if (Dot3(camera.position, n) > Dot3(point, n)) return false;
    return true;
}

// The plain peer of the prediction: the same steps around the scalar pyramid test.
bool ScalarPredict(float a, float b, Transform t, const CameraMotion& motion, const Vec4& point,
                   float* time) {
    const Quat& s = motion.rotationStep;
    const float length = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    // The sign turns the camera's rotation step round. For the scene's motion the vector part has
    // length 0.01 and w is close to 1, giving an angle of about -0.02 radians; the displacement is
    // negated below in the same way.
    float angle = -2.0f * std::atan2(length, s.w);
    // Without a rotation there is no axis to normalise, so a fixed unit axis stands in and the
    // division by zero is avoided.
    const Vec4 axis =
        length > 1e-4f ? Vec4{s.x / length, s.y / length, s.z / length, 0.0f} : Vec4{0, 0, 1, 0};
    Vec4 v = motion.displacement * -1.0f;
    const bool seen = ScalarInViewPyramid(a, b, t, point);
    for (int32_t i = 0; i < ViewPrediction::kSteps; ++i) {
        // The decay comes before the first use, so step 0 already turns by 0.9 of the angle, about
        // -0.018, and step 1 by about -0.0162.
        angle *= 0.9f;
        v = v * 0.9f;
        const float h = angle * 0.5f;
        Transform step;
        Transform::InitIdentity(&step);
        step.rotation = Quat{axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h)};
        // The move is rotated by the orientation from before this step's turn, so swapping it with
        // the multiplication below would change the path.
        t.position = t.position + Transform::Rotate(&t, v);
        Transform turned;
        // The product goes into a separate transform and just its rotation is taken over, which
        // leaves the position computed above untouched.
        Transform::Multiply(&turned, &step, &t);
        t.rotation = turned.rotation;
        // The search stops at the first step whose answer differs from the starting one. A change
        // in step 0 reports time 0, and the return value is the visibility at the start, not the
        // one after the change.
        if (ScalarInViewPyramid(a, b, t, point) != seen) {
            *time = static_cast<float>(i) / ViewPrediction::kStepsPerSecond;
            return seen;
        }
    }
    *time = ViewPrediction::kNoChange;
    return seen;
}

void BM_ViewPyramidFourWide(benchmark::State& state) {
    ViewScene scene;
    for (auto _ : state) {
        int32_t seen = 0;
        for (const Vec4& p : scene.points)
            seen += ViewPrediction::IsPointInViewPyramid(scene.a, scene.b, scene.camera.transform, p);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_ViewPyramidFourWide);

void BM_ViewPyramidScalarPeer(benchmark::State& state) {
    ViewScene scene;
    for (auto _ : state) {
        int32_t seen = 0;
        for (const Vec4& p : scene.points)
            seen += ScalarInViewPyramid(scene.a, scene.b, scene.camera.transform, p);
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_ViewPyramidScalarPeer);

void BM_PredictVisibilityFourWide(benchmark::State& state) {
    ViewScene scene;
    for (auto _ : state) {
        float total = 0.0f;
        for (const Vec4& p : scene.points) {
            float time = 0.0f;
            ViewPrediction::PredictVisibilityChange(p, &time);
            // The no-change marker is not a time, so it adds nothing to the sum.
            total += time < ViewPrediction::kNoChange ? time : 0.0f;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PredictVisibilityFourWide);

void BM_PredictVisibilityScalarPeer(benchmark::State& state) {
    ViewScene scene;
    // The motion is fetched once outside the timed loop, so the scalar peer doesn't pay for
    // looking it up.
    const CameraMotion motion = View::GetCameraMotion(0);
    for (auto _ : state) {
        float total = 0.0f;
        for (const Vec4& p : scene.points) {
            float time = 0.0f;
            ScalarPredict(scene.a, scene.b, scene.camera.transform, motion, p, &time);
            total += time < ViewPrediction::kNoChange ? time : 0.0f;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_PredictVisibilityScalarPeer);

}  // namespace

BENCHMARK_MAIN();
