// The look controllers in a whole run of the program on the default start-up data: the
// controllers the characters' modules put into their slots hand out points, and the line at
// the end says how many of each kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "targeting/look/look_run_counts.h"

namespace {

constexpr int32_t kFrames = 120;

class LookRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetLookRunTotals();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(LookRunTest, TheSlotsControllersHandOutPointsAndTheLineCountsThem) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const LookRunTotals totals = GetLookRunTotals();
    // The data's modules aim at fixed points and join the target request through their
    // request-driven controllers, which run it while they hold their slots.
    EXPECT_GT(totals.points[static_cast<int32_t>(LookSource::FixedPoint)], 0u);
    EXPECT_GT(totals.requestUsers, 0u);
    EXPECT_GT(totals.requestUpdates, 0u) << "the request-driven controllers run the request each tick";
    const std::vector<LogLine> lines = capture.Lines();
    const std::string expected = "look controllers: " + DescribeLook();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == expected; }))
        << expected;
}

}  // namespace
