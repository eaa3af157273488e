// The characters' full update in a whole headless run on the default start-up data: each
// character with event memory updates it once a frame, and each animated character names its
// parameter in its graph.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "app/world_from_data.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

constexpr long long kFrames = 90;

class CharacterUpdateRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramForTests(); }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(CharacterUpdateRunTest, EveryAnimatedCharacterNamesItsParameterAndEventMemoryUpdatesOnceAFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::vector<LogLine> lines = capture.Lines();
    long long n[5] = {};
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const LogLine& l) {
        const size_t at = l.text.find("character update: ");
        return at != std::string::npos &&
               std::sscanf(
                   l.text.c_str() + at,
                   "character update: %lld event-memory updates by %lld characters; %lld of %lld animated "
                   "characters named their parameter in the graph; %lld uses begun",
                   &n[0], &n[1], &n[2], &n[3], &n[4]) == 5;
    });
    ASSERT_NE(line, lines.end()) << "no character update line";
    // Only a variant-D character makes event memory of its own; the count holds for any data.
    EXPECT_EQ(n[0], kFrames * n[1]) << "one event-memory update a frame each";
    ASSERT_GT(n[3], 0);
    EXPECT_EQ(n[2], n[3]);
    EXPECT_LE(n[3], BuiltCharacterCount());
    ReleaseWorldFromStartupData();
}

// Each character's world step in the run falls in a frame of its own, so every world step takes
// a fresh world-step record.
TEST_F(CharacterUpdateRunTest, EveryWorldStepOfTheRunTakesAFreshWorldStepRecord) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::vector<LogLine> lines = capture.Lines();
    long long steps = -1;
    long long records = -1;
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const LogLine& l) {
        const size_t at = l.text.find("world steps: ");
        return at != std::string::npos &&
               std::sscanf(l.text.c_str() + at, "world steps: %lld world steps took %lld world-step records",
                           &steps, &records) == 2;
    });
    ASSERT_NE(line, lines.end()) << "no world steps line";
    EXPECT_GE(steps, kFrames) << "a character steps every frame";
    EXPECT_EQ(records, steps);
    ReleaseWorldFromStartupData();
}

}  // namespace
