// The characters' aim in a whole run of the program on the default start-up data: every
// character settles its aim once a frame from its late update, and nothing in the data hands
// a character an item to use, so no action is performed.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "character/core/aim_run_counts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/world_build.h"

namespace {

constexpr int32_t kFrames = 40;

class AimRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        AimRunCounts::Reset();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(AimRunTest, EveryCharacterSettlesItsAimOnceAFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    int32_t characters = 0;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities)
        if (Character::Cast(handle.Resolve()) != nullptr) ++characters;
    ASSERT_GT(characters, 0);
    const AimRunCounts::Counts counts = AimRunCounts::Read();
    EXPECT_EQ(counts.settleSteps, static_cast<uint64_t>(characters * kFrames));
    EXPECT_EQ(counts.actions, 0u);
    const std::string line = DescribeAim();
    EXPECT_NE(line.find(std::to_string(characters * kFrames) + " aim settle steps"), std::string::npos)
        << line;
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == "aim: " + line;
    })) << line;
}

}  // namespace
