// The characters' components in a whole run of the program on the default start-up data:
// the movement, hit-reaction and use components of every character run their frame work and
// their late step once in every frame, the movement keeps its motion mode, and every use
// component stays idle without an object.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "components/character_component0.h"
#include "components/character_component13.h"
#include "components/character_component4.h"
#include "components/character_component8.h"
#include "components/component_frame_work.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/tasks/task_type_registry.h"

namespace {

constexpr uint32_t kFrames = 30;
constexpr uint32_t kCharacters = 8;  // the default data's watchers

class ComponentRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ComponentFrameWork::Reset();
        MovementModeCounts::Reset();
        ObjectUseCounts::Reset();
        MoveSequenceCounts::Reset();
        CharacterComponent8::ResetRunCounts();
        TaskTypeRegistry::ResetCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    static int32_t Run(std::vector<std::string> arguments) { return RunProgram(std::move(arguments)); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(ComponentRunTest, EveryCharactersComponentsWithFrameWorkTickOnceAFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(Run({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::string each = std::to_string(kFrames * kCharacters);
    // The watchers' type asks for the step-aside component, which has no late step.
    const auto ticked = [&](int slot) {
        return "slot " + std::to_string(slot) + ": " + each + " ticked, 0 late";
    };
    const std::string line = "components: slot 0: " + each + " ticked, " + each + " late; slot 3: " + each +
                             " ticked, " + each + " late; " + ticked(4) + "; " + ticked(5) + "; " +
                             ticked(6) + "; slot 7: " + each + " ticked, " + each + " late; slot 8: " + each +
                             " ticked, " + each + " late; " + ticked(12) + "; " + ticked(13) + "; " +
                             ticked(17);
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }))
        << line;
    // Every character's use component started and sat in its first state, never engaged.
    const std::string use = "use components: " + std::to_string(kCharacters) + " started; " + each +
                            " updates: " + each + " in state 0, 0 engaged; 0 uses begun, 0 ended";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == use; }))
        << use;
    // Every character's movement updates its motion mode each frame; nothing calls for another.
    const std::string modes = "movement: " + each + " mode updates, 0 mode changes";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == modes; }))
        << modes;
    // Every character's kind-11 use component waits in its idle state; no use starts.
    const std::string objectUse = "object use: " + std::to_string(kCharacters) + " attached; " + each +
                                  " updates, " + each + " in UseIdle; 0 uses started";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == objectUse;
    })) << objectUse;
    // Every character's support component sits in its default state at full weight.
    const std::string support = "support: " + std::to_string(kCharacters) + " components, " +
                                std::to_string(kCharacters) + " in the default state, " +
                                std::to_string(kCharacters) + " at weight 1";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == support; }))
        << support;
    // Every character carries a move-sequence component; nothing asks one for a sequence.
    const std::string sequences =
        "move sequences: " + std::to_string(kCharacters) + " components, 0 sequences started";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == sequences;
    })) << sequences;
    // No request hands the characters a halt; only a guard whose group gave it a target may
    // take group cover and, with it, that module's tasks.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text.rfind("tasks: ", 0) == 0 && l.text.find("Task1D63") == std::string::npos;
    }));
}

}  // namespace
