// The seek type of the default start-up data in a whole run: its character's table builds the
// follow, roam, approach, point-engage, local reaction, track, route, persistent-task and
// search kinds, and selection asks each of them in every frame. None of them starts there: the
// default data gives the character no leader contact, roaming points, route network,
// definition record, knowledge of a subject or timed-status report that their conditions ask.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/character_run_counts.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "tools/summary_line.h"

namespace {

constexpr uint32_t kFrames = 30;
constexpr int32_t kSeekKinds[] = {13, 16, 36, 38, 39, 41, 42, 54, 57};

class SeekTypeRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        CharacterRunCounts::Reset();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(SeekTypeRunTest, TheSeekTypeBuildsItsKindsAndSelectionAsksEachEveryFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const uint64_t seekers = static_cast<uint64_t>(BuiltCharactersOfType("seek"));
    ASSERT_GT(seekers, 0u);
    ReleaseGameBuild();
    const CharacterRunCounts::Counts counts = CharacterRunCounts::Read();

    const std::string line = SummaryLine(capture.Lines(), "modules: ");
    for (int32_t kind : kSeekKinds) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(counts.modulesBuilt[kind], seekers);
        EXPECT_EQ(counts.moduleQuestions[kind], kFrames * seekers) << "asked in every frame";
        EXPECT_EQ(counts.modulesDestroyed[kind], seekers) << "destroyed with its character";
        const std::string entry = "module " + std::to_string(kind) + ": " + std::to_string(seekers);
        EXPECT_NE(line.find(entry), std::string::npos) << line;
    }
}

}  // namespace
