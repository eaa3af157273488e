// What the default start-up data makes act in a whole headless run as users run it, read from
// the end-of-run lines: the movement bodies its character types are sized for, the requests its
// script posts, and the modules its characters' knowledge and places start.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "tools/summary_line.h"

namespace {

class DefaultDataRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ScopedLogCapture capture;
        ASSERT_EQ(RunProgram({"game", "-engineframes=600", "-framestep=0.0333", "-workers", "1"}), 0);
        lines_ = capture.Lines();
    }
    void TearDown() override { EndProgramRunForTests(); }

    // The count after "module N: " in the part of the modules line that `part` begins
    // ("activated:", "updates:"); 0 when the part names no such module.
    int64_t ModuleCount(const std::string& part, int32_t module) const {
        const std::string line = SummaryLine(lines_, "modules: ");
        const size_t from = line.find("; " + part);
        if (from == std::string::npos) return -1;
        const std::string tail = line.substr(from + 2, line.find(';', from + 2) - from - 2);
        const long long n = NumberAfter(tail, "module " + std::to_string(module) + ": ");
        return n < 0 ? 0 : n;
    }
    int64_t Characters() const {
        const std::string line = SummaryLine(lines_, "characters: ");
        return NumberAfter(line, "characters: ");
    }

    ScopedAssertThrow assertThrow_;
    std::vector<LogLine> lines_;
};

// Every character type of the data gives its body's size, so each character spawned moves
// with a body of its own, and each still holds it when the run ends.
TEST_F(DefaultDataRunTest, EveryCharacterMovesWithABodyOfItsTypesSize) {
    const int64_t characters = Characters();
    ASSERT_GT(characters, 0);
    const std::string line = SummaryLine(lines_, "movement bodies: ");
    ASSERT_FALSE(line.empty());
    EXPECT_GT(NumberAfter(line, "movement bodies: "), 0) << line;
    EXPECT_EQ(NumberAfter(line, "sized, "), characters) << line;
    EXPECT_NE(line.find(std::to_string(characters) + " live"), std::string::npos) << line;
}

// The data's two slot carriers are asked about once a frame by the local-player step; the run
// has no player's character, so no record shows entries.
TEST_F(DefaultDataRunTest, TheLocalPlayerStepAsksAboutEachSlotCarrierEveryFrame) {
    const std::string line = SummaryLine(lines_, "player slot carriers: ");
    EXPECT_EQ(NumberAfter(line, "player slot carriers: "), 2) << line;
    EXPECT_EQ(NumberAfter(line, "carriers; "), 1200) << line;
    EXPECT_EQ(NumberAfter(line, "records, "), 0) << line;
}

// The hider stands where the keeper (a variant-E watcher) sees it: module 55 takes it, and it
// walks to a point of kind 60 the keeper does not watch.
TEST_F(DefaultDataRunTest, TheHiderKeepsOutOfTheKeepersSightAtAPointOfItsKind) {
    EXPECT_GE(ModuleCount("activated:", 55), 1);
    EXPECT_GT(ModuleCount("updates:", 55), 0);
    const std::string tasks = SummaryLine(lines_, "tasks: ");
    EXPECT_GT(NumberAfter(tasks, "Task69B1 "), 0) << tasks;
}

// The script orders one character to a transform (a request of kind 2) and halts the watchers
// (kind 14); the default module takes the requests and runs.
TEST_F(DefaultDataRunTest, TheScriptsOrdersArePostedAsRequestsTheDefaultModuleRuns) {
    const std::string control = SummaryLine(lines_, "control: ");
    EXPECT_EQ(NumberAfter(control, "kind 2: "), 1) << control;
    EXPECT_GT(NumberAfter(control, "kind 14: "), 0) << control;
    EXPECT_GE(ModuleCount("activated:", 0), 1);
    EXPECT_GT(ModuleCount("updates:", 0), 0);
}

}  // namespace
