// The characters' presentation in a whole headless run of the program on the default start-up
// data, read from its end-of-run line: the counts follow from the data's eight watchers.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/render/volume_system.h"
#include "world/presentation_run_counts.h"

namespace {

constexpr int64_t kFrames = 600;
constexpr int64_t kCharacters = 8;  // the data's watchers, all of variant A

class PresentationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        PresentationRunCounts::Reset();
        VolumeSystem::Reset(GetVolumeSystem());
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(PresentationRunTest, EveryFrameGathersThePresentationAndEveryCharacterPresentsItself) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::regex pattern(
        "presentation: (\\d+) gathers made (\\d+) look and (\\d+) goal records; the volume system took "
        "(\\d+) look, (\\d+) goal, (\\d+) sphere and (\\d+) grid batches \\((\\d+) spheres, (\\d+) grids\\); "
        "concealment: (\\d+) updates, (\\d+) resets; (\\d+) presentations published \\((\\d+) in mode 2\\); "
        "postures ([0-9:, a-z]+); (\\d+) situations written with (\\d+) threats and (\\d+) allies");
    const std::vector<LogLine> lines = capture.Lines();
    std::smatch found;
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const LogLine& l) {
        return std::regex_search(l.text, found, pattern);
    });
    ASSERT_NE(line, lines.end()) << "no presentation line";
    auto number = [&](size_t i) { return std::stoll(found[i].str()); };
    // One gather a frame, every batch handed over; each watcher stands on the walkable ground,
    // so each has a goal object as well as a look.
    EXPECT_EQ(number(1), kFrames);
    EXPECT_EQ(number(2), kFrames * kCharacters);
    EXPECT_EQ(number(3), kFrames * kCharacters);
    for (size_t batch = 4; batch <= 7; ++batch) EXPECT_EQ(number(batch), kFrames) << batch;
    // The data places no sphere source and no hinged object: the batches go out empty.
    EXPECT_EQ(number(8), 0);
    EXPECT_EQ(number(9), 0);
    // No player character: every character's concealment is reset each frame.
    EXPECT_EQ(number(10), 0);
    EXPECT_EQ(number(11), kFrames * kCharacters);
    // Each watcher can act: mode 2 and a posture every frame.
    EXPECT_EQ(number(12), kFrames * kCharacters);
    EXPECT_EQ(number(13), kFrames * kCharacters);
    EXPECT_EQ(found[14].str(), "0: " + std::to_string(kFrames * kCharacters));
    // One situation block a frame each; variant-A watchers are nobody's allies, and none
    // senses a threat.
    EXPECT_EQ(number(15), kFrames * kCharacters);
    EXPECT_EQ(number(16), 0);
    EXPECT_EQ(number(17), 0);
}

}  // namespace
