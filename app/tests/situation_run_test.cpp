// The situation step in a whole run of the program on the default start-up data: every spawned
// character owns its situation record, updated in every frame after the first, and its option
// step runs each frame; without option lists each status says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/world/world_build.h"
#include "tasks/option_step.h"
#include "tasks/situation_record.h"
#include "tasks/situation_summary.h"

namespace {

constexpr uint32_t kFrames = 600;

class SituationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        SituationCounts::Reset();
    }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(SituationRunTest, EveryCharacterOwnsItsRecordAndRunsItsOptionStepEachFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    int32_t characters = 0;
    int32_t held = 0;  // a character its placement holds runs no situation step
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        const Character* c = Character::Cast(handle.Resolve());
        if (c == nullptr) continue;
        ++characters;
        held += c->IsActionBlocked() ? 1 : 0;
        ASSERT_NE(c->situationRecord, nullptr);
        EXPECT_EQ(c->situationRecord->owner, handle);
        for (int32_t i = 0; i < SituationRecord::kConditionCount; ++i) {
            EXPECT_GE(c->situationRecord->timers[i], 0.0f);
            EXPECT_LE(c->situationRecord->timers[i], ConditionTables::GetCap(i));
        }
        EXPECT_EQ(c->optionStatus, c->IsActionBlocked() ? 0 : OptionStep::kNoOptionList);
    }
    ASSERT_GT(characters, 0);
    // The first frame has no game step; every later one updates each record once.
    const uint64_t updates = SituationCounts::Updates();
    EXPECT_EQ(updates, static_cast<uint64_t>(kFrames - 1) * (characters - held));
    const uint64_t steps = SituationCounts::OptionSteps();
    EXPECT_EQ(steps, static_cast<uint64_t>(kFrames - 1) * characters);
    const std::string statuses =
        held > 0 ? "status 0: " + std::to_string(held) + ", status 15: " : "status 15: ";
    const std::string line = "situations: " + std::to_string(characters) + " records; " +
                             std::to_string(updates) + " updates, " + std::to_string(steps) +
                             " option steps; " + statuses + std::to_string(characters - held);
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }))
        << line;
}

}  // namespace
