// Suspicions in a whole run of the program on the default start-up data: each suspicion asks
// the engine's area query around what it suspects, the data's suspicion area holds some of
// them, and the knowledge line says how many.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "knowledge/knowledge_run_counts.h"

namespace {

class SuspicionAreaRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ResetKnowledgeRunTotals();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(SuspicionAreaRunTest, EverySuspicionAsksTheAreaQueryAndTheDatasAreaHoldsSome) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=600", "-framestep=0.0333", "-workers", "1"}), 0);
    const KnowledgeRunTotals totals = GetKnowledgeRunTotals();
    ASSERT_GT(totals.levelsEntered[1], 0u) << "the data's characters come to suspect each other";
    EXPECT_EQ(totals.areaQueries, totals.levelsEntered[1]);
    EXPECT_GT(totals.areaQueriesFound, 0u);
    EXPECT_LT(totals.areaQueriesFound, totals.areaQueries) << "the area is one part of the level";
    const std::vector<LogLine> lines = capture.Lines();
    const std::string expected = "knowledge: " + DescribeKnowledge();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == expected; }))
        << expected;
}

}  // namespace
