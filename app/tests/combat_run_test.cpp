// The combat tasks in a whole run on the default start-up data: a guard whose group gives it the
// engage role fights through the behaviour selector, and every selector starts by attacking or
// by engaging through the positioning task. The run's tasks line counts them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/program_reset.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

struct TaskCount {
    unsigned started = 0;
    unsigned ended = 0;
};

TaskCount CountOf(const std::string& tasks, const std::string& name) {
    TaskCount count;
    const size_t at = tasks.find(name + " ");
    if (at != std::string::npos)
        std::sscanf(tasks.c_str() + at + name.size(), " %u started, %u ended", &count.started, &count.ended);
    return count;
}

TEST(CombatRunTest, GuardsFightThroughTheSelectorAndEachSelectorEngagesOrAttacksFirst) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=600", "-framestep=0.0333", "-workers", "1"}), 0);
    const std::vector<LogLine> lines = capture.Lines();
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [](const LogLine& l) { return l.text.rfind("tasks: ", 0) == 0; });
    ASSERT_NE(line, lines.end());
    const TaskCount selector = CountOf(line->text, "TaskDDC6");
    const TaskCount positioning = CountOf(line->text, "TaskFBC9");
    const TaskCount attack = CountOf(line->text, "TaskAEAA");
    EXPECT_GT(selector.started, 0u) << line->text;
    EXPECT_LE(selector.ended, selector.started);
    EXPECT_GE(positioning.started + attack.started, selector.started) << line->text;
    // A sub-task ends with its selector's state, so none outlives the selector that pushed it.
    EXPECT_LE(positioning.started - positioning.ended, selector.started - selector.ended) << line->text;
    EndProgramRunForTests();
}

}  // namespace
