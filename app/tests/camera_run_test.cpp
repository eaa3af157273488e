// The views' cameras in a bounded run of the program with the default data: each camera the
// data requests is built, activated and evaluated in every frame it is the view's camera, and
// the effect the script starts is counted.

#include <gtest/gtest.h>

#include <string>

#include "app/tests/program_reset.h"
#include "engine/camera/camera_system.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

constexpr int32_t kFrames = 460;

class CameraRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetCameraSystemForTests();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(CameraRunTest, EachRequestedCameraActsWhileItIsTheViewsCamera) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    // The data asks view 0 for a shot at frame 50, then every 80 frames from 120 on for the
    // quick-blend orbit, a first-kind shot, the medium-blend orbit, a second-kind shot and the
    // inverted-query orbit; each is evaluated until the next one replaces it. Only the
    // inverted-query orbit answers the base's cut.
    const std::string line =
        "cameras: 6 requests (0 refused, 0 failed), 1 cuts and 5 transitions; evaluations: shot " +
        std::to_string(70 + 80 + 80) +
        " (3 made), quick-blend orbit 80 (1 made), medium-blend orbit 80 (1 made), "
        "inverted-query orbit " +
        std::to_string(kFrames - 440) + " (1 made); 1 effects started";
    EXPECT_TRUE(capture.Contains(line)) << line;
}

}  // namespace
