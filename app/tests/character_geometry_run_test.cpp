// The character class's geometric helpers in a whole run of the program on the default
// start-up data: every character's knowledge asks the tracked-entity question, no shooter
// aims, and a character a developer has selected draws itself and the way to what it knows
// every frame.

#include <gtest/gtest.h>

#include <string>

#include "app/tests/program_reset.h"
#include "character/class/aim_point.h"
#include "character/class/keyed_aim_point.h"
#include "character/class/visibility_queries.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/render/debug_draw_interface.h"
#include "engine/world/developer_selection.h"
#include "tools/summary_line.h"

namespace {

constexpr int32_t kFrames = 40;
constexpr uint64_t kWatcherId = 101;  // the first character of the default data

class CharacterGeometryRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetVisibilityQueryCounts();
        ResetAimPointCounts();
        ResetRecentAimEntries();
        DebugDrawInterface::Get()->Reset();
        DebugContext::ClearSelection(GetDebugContext());
    }
    void TearDown() override {
        DebugContext::ClearSelection(GetDebugContext());
        EndProgramRunForTests();
    }
    std::string Run() {
        ScopedLogCapture capture;
        EXPECT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
        return SummaryLine(capture.Lines(), "character geometry: ");
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(CharacterGeometryRunTest, KnowledgeAsksTheTrackedQuestionAndNothingIsDrawnUnselected) {
    const std::string line = Run();
    ASSERT_FALSE(line.empty());
    EXPECT_GT(NumberAfter(line, "character geometry: "), kFrames) << line;
    EXPECT_EQ(NumberAfter(line, "; "), 0) << "no shooter exists, so no aim point: " << line;
    EXPECT_EQ(NumberAfter(line, "choices; drawn "), 0) << line;
}

TEST_F(CharacterGeometryRunTest, ASelectedCharacterDrawsItsLinesAndLabelsEveryFrame) {
    ASSERT_TRUE(DebugContext::AddToSelection(GetDebugContext(), kWatcherId));
    const std::string line = Run();
    const DebugDrawInterface::Counts drawn = DebugDrawInterface::Get()->Read();
    EXPECT_GT(drawn.lines, static_cast<uint64_t>(kFrames))
        << "its marker each frame and the ways to what it knows: " << line;
    EXPECT_EQ(drawn.circles, drawn.lines) << "each line ends in its marker circle";
    EXPECT_GE(drawn.texts, static_cast<uint64_t>(kFrames)) << "its name at least, each frame";
    EXPECT_EQ(NumberAfter(line, "choices; drawn "), static_cast<long long>(drawn.lines)) << line;
}

}  // namespace
