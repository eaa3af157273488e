#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "tools/program_output.h"
#include "tools/run_character_counts.h"

namespace {

constexpr int32_t kFrames = 120;
// A state batch holds up to four characters.
constexpr int64_t kBatchCapacity = 4;

// The program as users run it, headless and bounded, with its output.
std::string RunGame(int32_t* exitValue) {
    ProgramOutput run =
        RunProgramCommand(std::string(GAME_BINARY) + " -engineframes=" + std::to_string(kFrames));
    *exitValue = run.exitValue;
    return run.output;
}

TEST(WorldJobsRun, TheWorldsJobsRunEveryFrameOfAHeadlessRun) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const std::regex line(
        "world jobs: (\\d+) state streams of (\\d+) characters in (\\d+) batches; (\\d+) interaction runs "
        "built "
        "(\\d+) requests \\((\\d+) queued, (\\d+) dropped\\) and refreshed \\d+ point lists keeping \\d+ "
        "points \\(\\d+ of kinds without points\\); "
        "(\\d+) threat feedback runs sent (\\d+) levels "
        "and "
        "spawned (\\d+) controllers; (\\d+) physics steps filtered (\\d+) collision pairs, kept (\\d+)");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(output, found, line)) << output;
    auto number = [&](size_t i) { return std::stoll(found[i].str()); };
    // The stream takes every character each frame, in batches of four.
    const int64_t characters = RunCharactersSpawned(output);
    ASSERT_GT(characters, 0) << output;
    EXPECT_EQ(number(1), kFrames);
    EXPECT_EQ(number(2), kFrames * characters);
    EXPECT_EQ(number(3), kFrames * ((characters + kBatchCapacity - 1) / kBatchCapacity));
    // The run goes on each frame; a point list a guard asks for is queued, never dropped.
    EXPECT_EQ(number(4), kFrames);
    EXPECT_EQ(number(5), 0);
    EXPECT_EQ(number(7), 0);
    // The threat job runs each frame; with no player character it spawns nothing.
    EXPECT_GE(number(8), kFrames - 1);
    EXPECT_EQ(number(9), 0);
    EXPECT_EQ(number(10), 0);
    // The physics step asks the game's filter about the characters' pairs each frame; a fresh
    // filter keeps them all.
    EXPECT_EQ(number(11), kFrames);
    EXPECT_GT(number(12), 0);
    EXPECT_EQ(number(13), number(12));
}

}  // namespace
