// The characters' presentation in a whole headless run of the program with the default data,
// read from its end-of-run line.

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tools/program_output.h"

namespace {

constexpr int64_t kFrames = 600;
constexpr int64_t kCharacters = 8;  // the data's watchers, all of variant A

TEST(PresentationRun, EveryFrameGathersThePresentationAndEveryCharacterPresentsItself) {
    const ProgramOutput run =
        RunProgramCommand(std::string(GAME_BINARY) + " -engineframes=" + std::to_string(kFrames));
    ASSERT_EQ(run.exitValue, 0) << run.output;
    const std::regex line(
        "presentation: (\\d+) gathers made (\\d+) look and (\\d+) goal records; the volume system took "
        "(\\d+) "
        "look, (\\d+) goal, (\\d+) sphere and (\\d+) grid batches \\((\\d+) spheres, (\\d+) grids\\); "
        "concealment: (\\d+) updates, (\\d+) resets; (\\d+) presentations published \\((\\d+) in mode 2\\); "
        "postures ([0-9:, ]+); (\\d+) situations written with (\\d+) threats and (\\d+) allies");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(run.output, found, line)) << run.output;
    auto number = [&](size_t i) { return std::stoll(found[i].str()); };
    // One gather a frame, every batch handed over; each watcher stands on the walkable ground,
    // so each has a goal object as well as a look.
    EXPECT_EQ(number(1), kFrames);
    EXPECT_EQ(number(2), kFrames * kCharacters);
    EXPECT_EQ(number(3), kFrames * kCharacters);
    for (size_t batch = 4; batch <= 7; ++batch) EXPECT_EQ(number(batch), kFrames) << batch;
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
