#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/program_output.h"
#include "tools/run_character_counts.h"
#include "tools/summary_line.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFrames = 600;

// The program as users run it, headless, with the default data and its own data directory.
std::string RunGame(int32_t* exitValue) {
    char pattern[] = "/tmp/render-run-XXXXXX";
    const char* home = mkdtemp(pattern);
    ProgramOutput run =
        RunProgramCommand("XDG_DATA_HOME=" + std::string(home != nullptr ? home : "/tmp") + " " +
                          std::string(GAME_BINARY) + " -engineframes=" + std::to_string(kFrames));
    if (home != nullptr) fs::remove_all(home);
    *exitValue = run.exitValue;
    return run.output;
}

TEST(RenderRunTest, EveryFrameOfAHeadlessRunIsRenderedOnAWorkerOneFrameBehindTheGame) {
    int32_t exitValue = -1;
    const std::string output = RunGame(&exitValue);
    ASSERT_EQ(exitValue, 0) << output;
    const std::string render = LineFrom(output, "render side: ");
    ASSERT_FALSE(render.empty()) << output;
    EXPECT_EQ(NumberAfter(render, "render side: "), kFrames) << render;
    EXPECT_EQ(NumberAfter(render, "run ("), kFrames) << render;          // all on workers
    EXPECT_EQ(NumberAfter(render, "on workers), "), kFrames) << render;  // frames paced
    EXPECT_EQ(NumberAfter(render, "at most "), 1) << render;
    // The pass table gets its six passes every frame.
    EXPECT_EQ(NumberAfter(render, "frame ahead, "), 6) << render;
    EXPECT_EQ(NumberAfter(render, " to "), 6) << render;
    EXPECT_GT(NumberAfter(render, "each frame, "), 0) << render;  // the busy series
    EXPECT_GT(NumberAfter(render, "busy and "), 0) << render;     // the cost series
    // Frame memory comes back as the render side finishes: a few frames' worth, not 600.
    const long long highWater = NumberAfter(render, "high-water mark ");
    EXPECT_GT(highWater, 0) << render;
    EXPECT_LT(highWater, 1 << 20) << render;

    // The characters of teams 3, 4 and 5 sit in set D, those of the player's team 7 (the escort)
    // in sets A and B, and nothing else does.
    const std::string sets = LineFrom(output, "team entity sets: ");
    const long long setD =
        RunCharactersOfTeam(output, 3) + RunCharactersOfTeam(output, 4) + RunCharactersOfTeam(output, 5);
    const std::string playerSide = std::to_string(RunCharactersOfTeam(output, 7));
    EXPECT_GT(setD, 0) << output;
    EXPECT_NE(sets.find("A " + playerSide + ", B " + playerSide + ", C 0, D " + std::to_string(setD) +
                        ", E 0, F 0, G 0 entities"),
              std::string::npos)
        << sets;
}

}  // namespace
