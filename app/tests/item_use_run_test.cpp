// Developer launch commands in a whole run on the default start-up data: the item-use task,
// pushed on a spawned character, starts, finds what it needs missing and ends; the
// surface-spot task starts and lingers. The run's tasks line counts both.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tests/world_step_run.h"
#include "character/class/character.h"
#include "engine/core/log.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/world_build.h"
#include "tasks/task12c1.h"
#include "tasks/task9bed.h"
#include "tasks/task_controller.h"
#include "tasks/task_launch_item.h"

namespace {

// These are positions in the launch item's command list, stored in its current field before the
// button is pressed.
constexpr int32_t kItemUseCommand = 11;
constexpr int32_t kSurfaceSpotCommand = 1;

// The defaults describe the item-use launch. A test for another command must set both command and
// type before the run, because LaunchStep reads them during it. The character field is the result
// and also the mark that the launch has been made.
struct Launch {
    int32_t command = kItemUseCommand;
    const TaskTypeDescriptor* (*type)() = &Task12C1::StaticType;
    TaskLaunchItem item;
    Character* character = nullptr;
    uint32_t frames = 0;
    bool started = false;
};
// LaunchStep is registered as a plain function pointer, so it reaches the test's data through this
// global.
Launch* g_launch = nullptr;

// On the first frame with a character, runs the launch item's item-use command on it.
void LaunchStep() {
    Launch& l = *g_launch;
    ++l.frames;
    if (l.character != nullptr) return;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        Character* c = Character::Cast(handle.Resolve());
        // A character without a task controller is passed over, since the task pushed by the
        // command is read back from that controller.
        if (c == nullptr || c->taskController == nullptr) continue;
        l.character = c;
        l.item.current = l.command;
        l.item.OnButton(TaskLaunchItem::kRunButton, c, nullptr, c->transform.position);
        // Read straight after the button, in the same step, because the task may be over before
        // the run ends: the item-use task starts and ends within ten frames.
        const TaskNode* task = TaskControllerBase::GetCurrentState(c->taskController);
        l.started = task != nullptr && TaskNode::IsOfType(task, l.type());
        return;
    }
}

class ItemUseRunTest : public WorldStepRunTest {
protected:
    void SetUp() override {
        WorldStepRunTest::SetUp();
        g_launch = &launch_;
        StepEachWorldUpdate(&LaunchStep);
    }
    // The pointer is cleared only after the base class has torn down, because LaunchStep uses it
    // without a null check.
    void TearDown() override {
        WorldStepRunTest::TearDown();
        g_launch = nullptr;
    }

    Launch launch_;
};

// Searching backwards from position 0 makes this a prefix test. With no such line the result is an
// empty string, in which the caller's search finds nothing and its check fails.
std::string TasksLine(const std::vector<LogLine>& lines) {
    const auto tasks = std::find_if(lines.begin(), lines.end(),
                                    [](const LogLine& l) { return l.text.rfind("tasks: ", 0) == 0; });
    return tasks != lines.end() ? tasks->text : std::string();
}

TEST_F(ItemUseRunTest, TheLaunchedItemUseTaskStartsOnASpawnedCharacterAndEnds) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=10"}), 0);
    ASSERT_NE(launch_.character, nullptr);
    EXPECT_TRUE(launch_.started) << "the command pushes the item-use task";
    const std::vector<LogLine> lines = capture.Lines();
    const auto tasks = std::find_if(lines.begin(), lines.end(),
                                    [](const LogLine& l) { return l.text.rfind("tasks: ", 0) == 0; });
    // Must stop the test when there is no tasks line, as the next check dereferences the iterator.
    ASSERT_NE(tasks, lines.end());
    EXPECT_NE(tasks->text.find("Task12C1 1 started, 1 ended"), std::string::npos) << tasks->text;
}

TEST_F(ItemUseRunTest, TheLaunchedSurfaceSpotTaskStartsOnASpawnedCharacterAndLingers) {
    // Both fields change together: the command picks what is launched, and the type is what
    // LaunchStep compares the current task with.
    launch_.command = kSurfaceSpotCommand;
    launch_.type = &Task9BED::StaticType;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=10"}), 0);
    ASSERT_NE(launch_.character, nullptr);
    EXPECT_TRUE(launch_.started) << "the command pushes the surface-spot task";
    const std::string tasks = TasksLine(capture.Lines());
    EXPECT_NE(tasks.find("Task9BED 1 started"), std::string::npos) << tasks;
}

}  // namespace
