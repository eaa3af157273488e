#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/view_prediction.h"

namespace {

// A camera at the origin looking along +z (up +y), 90 degrees wide and 90 high.
CameraView SquareCamera() {
    CameraView view;
    CameraView::InitDefault(&view);
    view.fieldOfViewDegrees = 90.0f;
    view.aspect = 1.0f;
    return view;
}

class ViewPredictionTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera_ = SquareCamera();
        View::SetCamera(0, &camera_);
    }
    void TearDown() override {
        View::SetCamera(0, nullptr);
        View::SetCameraMotion(0, CameraMotion{});
    }
    CameraView camera_;
};

TEST(ViewPyramid, OpensByTheLensToEachSide) {
    const CameraView camera = SquareCamera();
    float a = 0.0f;
    float b = 0.0f;
    ViewPrediction::GetProjectionValues(&camera, &a, &b);
    EXPECT_NEAR(b, 1.0f, 1e-5f);
    EXPECT_NEAR(a, 1.0f, 1e-5f);
    const struct {
        const char* what;
        Vec4 point;
        bool inside;
    } cases[] = {
        {"straight ahead", {0.0f, 0.0f, 10.0f, 1.0f}, true},
        {"behind", {0.0f, 0.0f, -10.0f, 1.0f}, false},
        {"just inside the right side plane", {9.99f, 0.0f, 10.0f, 1.0f}, true},
        {"on the right side plane", {10.0f, 0.0f, 10.0f, 1.0f}, true},
        {"on the top plane", {0.0f, 10.0f, 10.0f, 1.0f}, true},
        {"at the camera", {0.0f, 0.0f, 0.0f, 1.0f}, true},
        {"past the right side", {10.5f, 0.0f, 10.0f, 1.0f}, false},
        {"past the left side", {-10.5f, 0.0f, 10.0f, 1.0f}, false},
        {"above the top", {0.0f, 10.5f, 10.0f, 1.0f}, false},
        {"below the bottom", {0.0f, -10.5f, 10.0f, 1.0f}, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(ViewPrediction::IsPointInViewPyramid(a, b, camera.transform, k.point), k.inside);
    }
    // A narrower, wider-than-high lens keeps a point off its top that it keeps on its side.
    CameraView wide = SquareCamera();
    wide.aspect = 2.0f;
    ViewPrediction::GetProjectionValues(&wide, &a, &b);
    EXPECT_TRUE(ViewPrediction::IsPointInViewPyramid(a, b, wide.transform, Vec4{15.0f, 0.0f, 10.0f, 1.0f}));
    EXPECT_FALSE(ViewPrediction::IsPointInViewPyramid(a, b, wide.transform, Vec4{0.0f, 15.0f, 10.0f, 1.0f}));
}

TEST_F(ViewPredictionTest, AStillCameraNeverChangesWhatItSees) {
    float time = 0.0f;
    EXPECT_TRUE(ViewPrediction::PredictVisibilityChange(Vec4{0.0f, 0.0f, 10.0f, 1.0f}, &time));
    EXPECT_EQ(time, ViewPrediction::kNoChange);
    EXPECT_FALSE(ViewPrediction::PredictVisibilityChange(Vec4{0.0f, 0.0f, -10.0f, 1.0f}, &time));
    EXPECT_EQ(time, ViewPrediction::kNoChange);
}

TEST_F(ViewPredictionTest, TheCamerasMotionCarriesAPointOutOfViewOrIntoIt) {
    // The prediction steps the camera by the negated displacement, to the left here, slowing
    // each step, so a point just inside the right edge leaves the view.
    View::SetCameraMotion(0, CameraMotion{Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Quat{}});
    const Vec4 nearRightEdge{9.0f, 0.0f, 10.0f, 1.0f};
    float time = -1.0f;
    EXPECT_TRUE(ViewPrediction::PredictVisibilityChange(nearRightEdge, &time));
    EXPECT_GT(time, 0.0f);
    EXPECT_LT(time, ViewPrediction::kNoChange);
    const float leaves = time;

    // A point just past the left edge comes into view as the camera moves left.
    EXPECT_FALSE(ViewPrediction::PredictVisibilityChange(Vec4{-11.0f, 0.0f, 10.0f, 1.0f}, &time));
    EXPECT_LT(time, ViewPrediction::kNoChange);

    // The same motion is nearer to the edge a little later: a point nearer the edge leaves sooner.
    EXPECT_TRUE(ViewPrediction::PredictVisibilityChange(Vec4{9.8f, 0.0f, 10.0f, 1.0f}, &time));
    EXPECT_LT(time, leaves);

    // Asking moved nothing.
    EXPECT_EQ(camera_.transform.position, (Vec4{0.0f, 0.0f, 0.0f, 1.0f}));
}

// The camera steps left by 0.9, 0.81, ... of its displacement: a point that leaves at the
// first step reports time 0, and a change that would come after the thirtieth step is none.
TEST_F(ViewPredictionTest, TheStepOfTheChangeGivesTheTimeAndThirtyStepsAreTheLimit) {
    View::SetCameraMotion(0, CameraMotion{Vec4{1.0f, 0.0f, 0.0f, 0.0f}, Quat{}});
    const struct {
        float x;  // the point ahead at depth 10, whose right edge is at x = 10
        float time;
    } cases[] = {
        {9.5f, 0.0f},                        // out after the first step of 0.9
        {1.40f, 29.0f / 30.0f},              // out only at the thirtieth step (8.62 moved)
        {1.36f, ViewPrediction::kNoChange},  // would need a thirty-first step (8.66 moved)
    };
    for (const auto& k : cases) {
        float time = -1.0f;
        EXPECT_TRUE(ViewPrediction::PredictVisibilityChange(Vec4{k.x, 0.0f, 10.0f, 1.0f}, &time)) << k.x;
        EXPECT_FLOAT_EQ(time, k.time) << k.x;
    }
}

TEST_F(ViewPredictionTest, ATurnSweepsTheViewAcrossAPoint) {
    // A turn step of 0.2 radians about the up axis: the prediction turns the camera the other
    // way, toward +x, so the edge on the left passes its point long before the right one's.
    const float half = 0.1f;
    View::SetCameraMotion(0, CameraMotion{Vec4{}, Quat{0.0f, -std::sin(half), 0.0f, std::cos(half)}});
    float timeLeft = 0.0f;
    float timeRight = 0.0f;
    const bool left = ViewPrediction::PredictVisibilityChange(Vec4{-9.0f, 0.0f, 10.0f, 1.0f}, &timeLeft);
    const bool right = ViewPrediction::PredictVisibilityChange(Vec4{9.0f, 0.0f, 10.0f, 1.0f}, &timeRight);
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    EXPECT_LT(timeLeft, timeRight);
}

TEST(ViewPredictionWithoutCamera, AnswersNotSeenAndLeavesTheTime) {
    View::SetCamera(0, nullptr);
    float time = 7.0f;
    EXPECT_FALSE(ViewPrediction::PredictVisibilityChange(Vec4{0.0f, 0.0f, 10.0f, 1.0f}, &time));
    EXPECT_EQ(time, 7.0f);
}

}  // namespace
