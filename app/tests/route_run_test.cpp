// The level's routes in a whole run of the program on the default start-up data: the script's
// placements towards a point search the data's route network, and the end-of-run routes line
// says that every search reached its goal.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/script/startup_script.h"
#include "navigation/routes/route_system.h"
#include "script/natives/route_natives.h"

namespace {

constexpr int32_t kFrames = 60;

class RouteRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        RouteSystem::ResetSearchTotals();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

bool ReadRoutesLine(const ScopedLogCapture& capture, uint64_t* searches, uint64_t* reached) {
    for (const LogLine& line : capture.Lines()) {
        if (std::sscanf(line.text.c_str(), "routes: %" SCNu64 " searches, %" SCNu64 " reached their goal",
                        searches, reached) == 2)
            return true;
    }
    return false;
}

// Each placement towards a point starts a search from the route under its `from` point, whose
// target lies behind it on that route, so the search runs over the network to the goal route.
TEST_F(RouteRunTest, TheScriptsPlacementsSearchTheLevelsRoutesAndEverySearchReachesItsGoal) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    uint64_t placements = 0;
    for (const StartupScript::Call& call : StartupScript::Calls())
        if (call.native == RouteNative::kPlaceTowardsHash && call.frame <= kFrames) ++placements;
    ASSERT_GT(placements, 0u) << "the default script places along the level's routes";

    uint64_t searches = 0;
    uint64_t reached = 0;
    ASSERT_TRUE(ReadRoutesLine(capture, &searches, &reached));
    EXPECT_GE(searches, placements);
    EXPECT_EQ(reached, searches);
}

}  // namespace
