// What the default start-up data makes act in a whole headless run as users run it, read from
// the end-of-run lines: the movement bodies its character types are sized for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "tools/summary_line.h"

namespace {

class DefaultDataRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ScopedLogCapture capture;
        ASSERT_EQ(RunProgram({"game", "-engineframes=600", "-framestep=0.0333", "-workers", "1"}), 0);
        lines_ = capture.Lines();
    }
    void TearDown() override { EndProgramRunForTests(); }

    int64_t Characters() const {
        const std::string line = SummaryLine(lines_, "characters: ");
        return NumberAfter(line, "characters: ");
    }

    ScopedAssertThrow assertThrow_;
    std::vector<LogLine> lines_;
};

// Every character type of the data gives its body's size, so each character spawned moves
// with a body of its own, and each still holds it when the run ends.
TEST_F(DefaultDataRunTest, EveryCharacterMovesWithABodyOfItsTypesSize) {
    const int64_t characters = Characters();
    ASSERT_GT(characters, 0);
    const std::string line = SummaryLine(lines_, "movement bodies: ");
    ASSERT_FALSE(line.empty());
    EXPECT_GT(NumberAfter(line, "movement bodies: "), 0) << line;
    EXPECT_EQ(NumberAfter(line, "sized, "), characters) << line;
    EXPECT_NE(line.find(std::to_string(characters) + " live"), std::string::npos) << line;
}

}  // namespace
