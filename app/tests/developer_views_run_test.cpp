// The developer views in a whole run of the program on the default start-up data: phase 5's
// statistics job and typed-object walk run every frame, the overlay stays off, no spawn mode
// is on, and the developer menu's tree holds the memory page.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/frame/developer_pick.h"
#include "app/frame/phase_5_jobs.h"
#include "app/frame/statistics_display.h"
#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "tools/summary_line.h"

namespace {

constexpr int32_t kFrames = 60;

class DeveloperViewsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetStatisticsDisplay();
        ResetTypedObjectWalkCounts();
        ResetDeveloperPick();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(DeveloperViewsRunTest, EveryFrameRunsTheStatisticsJobAndTheTypedWalkAndTheMenuHoldsTheMemoryPage) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::string line = SummaryLine(capture.Lines(), "developer views: ");
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(NumberAfter(line, "developer views: "), kFrames) << line;
    EXPECT_EQ(NumberAfter(line, "statistics runs ("), 0) << "the overlay is off by default: " << line;
    EXPECT_EQ(NumberAfter(line, "drawn), "), kFrames) << line;
    EXPECT_EQ(NumberAfter(line, "over "), 0) << "the default data makes no typed objects: " << line;
    EXPECT_EQ(NumberAfter(line, "objects, "), 0) << "no spawn mode is on, so no pick runs: " << line;
    EXPECT_NE(line.find("memory page in the menu tree (1 builds"), std::string::npos) << line;
    EXPECT_GT(NumberAfter(line, "tracked heaps, "), 60) << "the tree prints the page: " << line;
    EXPECT_GT(NumberAfter(line, "items, "), 0) << "the started heaps have trackers: " << line;
}

}  // namespace
