#pragma once

// Whether a point lies in the main camera's view pyramid, and when the camera's current
// motion will carry it into or out of view. The prediction steps a copy of the camera, so
// asking changes nothing.

#include <cstdint>

#include "engine/render/camera_view.h"
#include "engine/world/transform.h"

// How the camera moved over the last frame: a displacement and a rotation step.
struct CameraMotion {
    Vec4 displacement;
    Quat rotationStep;
};

namespace View {
// The motion of view `view`'s camera; none (zero, identity) until the camera system sets it.
CameraMotion GetCameraMotion(int32_t view);
void SetCameraMotion(int32_t view, const CameraMotion& motion);
}  // namespace View

namespace ViewPrediction {
// Steps the prediction takes, and how many of them make a second.
constexpr int32_t kSteps = 30;
constexpr float kStepsPerSecond = 30.0f;
// The answer when the visibility does not change within the steps: the largest float.
constexpr float kNoChange = 3.4028235e38f;

// The camera's two projection values: `b` opens the pyramid by 1/b to each side, `a` by a/b
// up and down.
void GetProjectionValues(const CameraView* camera, float* a, float* b);
// A point exactly on a side plane is inside.
bool IsPointInViewPyramid(float a, float b, const Transform& camera, const Vec4& point);
// Whether `point` is in view of view 0's camera now; `*time` is how long until that changes
// (kNoChange when it does not within the steps). Without a camera: false, `*time` untouched.
bool PredictVisibilityChange(const Vec4& point, float* time);
}  // namespace ViewPrediction
