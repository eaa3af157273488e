// The developer launch command of the item-use task in a whole run on the default start-up
// data: pushed on a spawned character, the task starts, finds what it needs missing and ends,
// and the run's tasks line counts it.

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
#include "tasks/task_controller.h"
#include "tasks/task_launch_item.h"

namespace {

constexpr int32_t kItemUseCommand = 11;

struct Launch {
    TaskLaunchItem item;
    Character* character = nullptr;
    uint32_t frames = 0;
    bool started = false;
};
Launch* g_launch = nullptr;

// On the first frame with a character, runs the launch item's item-use command on it.
void LaunchStep() {
    Launch& l = *g_launch;
    ++l.frames;
    if (l.character != nullptr) return;
    for (const EntityHandle& handle : WorldBuild::LastReport().entities) {
        Character* c = Character::Cast(handle.Resolve());
        if (c == nullptr || c->taskController == nullptr) continue;
        l.character = c;
        l.item.current = kItemUseCommand;
        l.item.OnButton(TaskLaunchItem::kRunButton, c, nullptr, c->transform.position);
        const TaskNode* task = TaskControllerBase::GetCurrentState(c->taskController);
        l.started = task != nullptr && TaskNode::IsOfType(task, Task12C1::StaticType());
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
    void TearDown() override {
        WorldStepRunTest::TearDown();
        g_launch = nullptr;
    }

    Launch launch_;
};

TEST_F(ItemUseRunTest, TheLaunchedItemUseTaskStartsOnASpawnedCharacterAndEnds) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=10"}), 0);
    ASSERT_NE(launch_.character, nullptr);
    EXPECT_TRUE(launch_.started) << "the command pushes the item-use task";
    const std::vector<LogLine> lines = capture.Lines();
    const auto tasks = std::find_if(lines.begin(), lines.end(),
                                    [](const LogLine& l) { return l.text.rfind("tasks: ", 0) == 0; });
    ASSERT_NE(tasks, lines.end());
    EXPECT_NE(tasks->text.find("Task12C1 1 started, 1 ended"), std::string::npos) << tasks->text;
}

}  // namespace
