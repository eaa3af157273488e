#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/task_launch_item.h"

namespace {

class TaskLaunchItemTest : public ::testing::Test {
protected:
    void SetUp() override { character = new Character; }
    void TearDown() override {
        delete character;
        MenuCustomItem::SetMenuFlags(0);
    }
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(character->taskController); }

    ScopedAssertThrow assertThrow;
    Character* character = nullptr;
    TaskLaunchItem item;
};

TEST_F(TaskLaunchItemTest, RunStartsTheCurrentCommandsTaskAndClearEndsIt) {
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{3, 0, 4, 1});
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Current(), MoveToTask::StaticType()));
    const auto* task = static_cast<const MoveToTask*>(Current());
    EXPECT_EQ(LocationRef::GetPosition(task->params.destination).z, 4.0f);
    EXPECT_EQ(task->params.settings.intSettingB, 1);
    EXPECT_EQ(task->mode, 0);
    item.OnButton(TaskLaunchItem::kClearButton, character, nullptr, Vec4{});
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(TaskLaunchItemTest, StepsSkipCommandsThatRefuseTheCharacter) {
    item.current = 5;  // 718D; the next one accepts only the third variant
    item.OnButton(TaskLaunchItem::kNextButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 7);
    item.OnButton(TaskLaunchItem::kPreviousButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 5);
    item.current = 6;  // a command that refuses: the run button does nothing
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{});
    EXPECT_EQ(Current(), nullptr);
    item.current = 0;
    item.OnButton(TaskLaunchItem::kPreviousButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 14) << "stepping back wraps";
}

TEST_F(TaskLaunchItemTest, StepsStopAfterOneLapWhenNoCommandAccepts) {
    // A character none of the commands accepts: every command refuses nullptr here.
    struct Refusing : TaskLaunchCommand {
        Refusing() : TaskLaunchCommand("no") {}
        bool Accepts(const Character*) const override { return false; }
    };
    static const Refusing refusing;
    static const TaskLaunchCommand* const none[3] = {&refusing, &refusing, &refusing};
    item.commands = none;
    item.count = 3;
    item.current = 1;
    item.OnButton(TaskLaunchItem::kNextButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 1);
    item.OnButton(TaskLaunchItem::kPreviousButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 1);
}

TEST_F(TaskLaunchItemTest, TheAlternativeModeHandsButtonsToTheCommand) {
    MenuCustomItem::SetMenuFlags(MenuCustomItem::kAlternativeModeFlag);
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{});
    EXPECT_EQ(Current(), nullptr);
}

}  // namespace
