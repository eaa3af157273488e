// Owners evaluated in a whole run of the program on the default start-up data: the exposure
// messages that reach the characters have their owners evaluated, each owner at most its limit
// in a window, and the summary line says how many were evaluated and refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/core/run_summary.h"
#include "entities/base/owner_action.h"

namespace {

constexpr int32_t kFrames = 60;

class OwnerEvaluationsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        OwnerAction::Reset();
    }
    void TearDown() override {
        EndProgramRunForTests();
        OwnerAction::Reset();
    }

    ScopedAssertThrow assertThrow_;
};

TEST_F(OwnerEvaluationsRunTest, TheRunsMessagesHaveTheirOwnersEvaluatedWithinTheLimit) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const uint64_t evaluated = OwnerAction::EvaluatedCount();
    const uint64_t refused = OwnerAction::RefusedCount();
    EXPECT_GT(evaluated, 0u) << "the default data's exposure messages reach the characters";
    // Sixty frames fit in one window: no owner is evaluated more than its limit.
    const size_t characters = BuiltCharacters().size();
    ASSERT_GT(characters, 0u);
    EXPECT_LE(evaluated, characters * OwnerAction::kDefaultLimit);
    const std::string line = "owner evaluations: " + std::to_string(evaluated) + " evaluated, " +
                             std::to_string(refused) + " refused at the limit of " +
                             std::to_string(OwnerAction::kDefaultLimit) + " in a window";
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }))
        << line;
}

}  // namespace
