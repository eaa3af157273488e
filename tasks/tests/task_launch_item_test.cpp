/*
 * Presses the buttons of TaskLaunchItem and checks which task starts on the character and how its
 * parameters are filled from the pressed position, the target and the global group state hash. The
 * item holds a table of commands and an index into it; the tests set the index directly and
 * confirm the label before relying on it. In normal mode the buttons run, clear or step through
 * commands, while the alternative mode passes them to the current command. The menu flags and the
 * hash are global, so they are put back after use.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/action_tasks.h"
#include "tasks/move_to_task.h"
#include "tasks/task4dbd.h"
#include "tasks/task69b1.h"
#include "tasks/task8176.h"
#include "tasks/task_controller.h"
#include "tasks/task_launch_item.h"
#include "tasks/taske1f4.h"
#include "tasks/taskf192.h"

namespace {

class TaskLaunchItemTest : public ::testing::Test {
protected:
    void SetUp() override { character = new Character; }
    void TearDown() override {
        // Deleting the character also ends the test's hold on any task still running; the menu
        // flags are static and would otherwise carry the alternative mode into the next test.
        delete character;
        MenuCustomItem::SetMenuFlags(0);
    }
    // Asked again after each button, since a press can replace or end the task and leave an
    // earlier pointer stale. Null means no task is running.
    TaskNode* Current() { return TaskControllerBase::GetCurrentState(character->taskController); }

    // Declared first, so it is in force before the item is built and until after the item is
    // destroyed.
    ScopedAssertThrow assertThrow;
    Character* character = nullptr;
    TaskLaunchItem item;
};

TEST_F(TaskLaunchItemTest, RunStartsTheCurrentCommandsTaskAndClearEndsIt) {
    // The item starts at index 0, the move-to command, and the pressed position becomes the
    // destination.
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{3, 0, 4, 1});
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Current(), MoveToTask::StaticType()));
    const auto* task = static_cast<const MoveToTask*>(Current());
    EXPECT_EQ(LocationRef::GetPosition(task->params.destination).z, 4.0f);
    EXPECT_EQ(task->params.settings.intSettingB, 1);
    EXPECT_EQ(task->mode, 0);
    // Clearing ignores the position, so an empty one will do.
    item.OnButton(TaskLaunchItem::kClearButton, character, nullptr, Vec4{});
    EXPECT_EQ(Current(), nullptr);

    item.current = 4;
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{3, 0, 4, 1});
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Current(), Task69B1::StaticType())) << "the walk that acts on the way";
    const auto* walk = static_cast<const Task69B1*>(Current());
    EXPECT_EQ(LocationRef::GetPosition(walk->params.destination).z, 4.0f);
    EXPECT_EQ(walk->params.settings.intSettingB, 1);
    EXPECT_EQ(walk->params.controllerRequest.type, Task69B1Params::kMoveController);
    EXPECT_EQ(walk->mode, 0);
    item.OnButton(TaskLaunchItem::kClearButton, character, nullptr, Vec4{});
}

TEST_F(TaskLaunchItemTest, StepsSkipCommandsThatRefuseTheCharacter) {
    item.current = 5;  // 718D; the next one accepts only the third variant
    // Index 6 refuses this character, so a step from 5 lands on 7 and the step back from 7 lands
    // on 5.
    item.OnButton(TaskLaunchItem::kNextButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 7);
    item.OnButton(TaskLaunchItem::kPreviousButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 5);
    // Stepping can't reach this index with this character, so it is set directly to show that the
    // run button checks acceptance too.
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
    // Static, because the item is a fixture member and still points to the table after the test
    // body has returned.
    static const Refusing refusing;
    static const TaskLaunchCommand* const none[3] = {&refusing, &refusing, &refusing};
    item.commands = none;
    // Must match the table length, as the steps wrap on it.
    item.count = 3;
    item.current = 1;
    // From index 1 the search tries 2, then 0, and is back at 1 after one lap; it must stop there
    // with the index unchanged instead of circling forever.
    item.OnButton(TaskLaunchItem::kNextButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 1);
    item.OnButton(TaskLaunchItem::kPreviousButton, character, nullptr, Vec4{});
    EXPECT_EQ(item.current, 1);
}

TEST_F(TaskLaunchItemTest, TheAlternativeModeHandsButtonsToTheCommand) {
    // With the flag set, the run button goes to the command at index 0 and no longer starts its
    // task.
    MenuCustomItem::SetMenuFlags(MenuCustomItem::kAlternativeModeFlag);
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{});
    EXPECT_EQ(Current(), nullptr);
}

}  // namespace

namespace {

// The turn and steering commands hand their tasks the position in the character's own frame:
// the turn its offset, the steering its unit direction.
TEST_F(TaskLaunchItemTest, TurnAndSteerCommandsTakeThePositionInTheCharactersFrame) {
    character->transform.position = {1, 0, 1, 1};
    // Turned a quarter about +y: its forward (+z) points along +x.
    character->transform.rotation = Quat{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    Locomotion::SetTurning(character, true);  // a turn that is under way keeps the task
    item.current = 7;
    ASSERT_STREQ(item.commands[item.current]->Label(), "5E3E");
    // The offset from (1, 0, 1) to (4, 0, 1) is 3 along world +x, which is the character's forward
    // after the quarter turn, so in its own frame the point is (0, 0, 3).
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{4, 0, 1, 1});
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Current(), Task5E3E::StaticType()));
    const Vec4 point = static_cast<const Task5E3E*>(Current())->params.point;
    EXPECT_NEAR(point.z, 3.0f, 1e-5f) << "straight ahead, 3 away";
    EXPECT_NEAR(point.x, 0.0f, 1e-5f);
    EXPECT_EQ(Current()->mode, 0);

    item.current = 14;
    ASSERT_STREQ(item.commands[item.current]->Label(), "78BB");
    // Set before the press, because the command copies the hash into the task's settings as it
    // starts it.
    LaunchGroupStateHash = 0x5151;
    // The offset is (0, 0, 4), cut to unit length. With forward along world +x, world +z is the
    // character's left, so the result is (-1, 0, 0).
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{1, 0, 5, 1});
    ASSERT_TRUE(TaskNode::IsOfType(Current(), Task78BB::StaticType()));
    const auto* steer = static_cast<const Task78BB*>(Current());
    EXPECT_NEAR(Length3(steer->params.targetPosition), 1.0f, 1e-5f);
    EXPECT_NEAR(steer->params.targetPosition.x, -1.0f, 1e-5f) << "to its left";
    EXPECT_EQ(steer->params.settings.groupStateHash, 0x5151u);
    LaunchGroupStateHash = 0;
    // The turning state was noted for this character and has to go before TearDown deletes it.
    Locomotion::Forget(character);

    item.current = 8;
    ASSERT_STREQ(item.commands[item.current]->Label(), "FC99");
    // The counters run for the whole process, so the test compares against the values before the
    // press. One more start and one more end show that the task was created and then ended within
    // the same press.
    const uint64_t started = TaskFC99::StaticType()->started.load();
    const uint64_t ended = TaskFC99::StaticType()->ended.load();
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{2, 0, 2, 1});
    EXPECT_EQ(TaskFC99::StaticType()->started.load(), started + 1);
    EXPECT_EQ(TaskFC99::StaticType()->ended.load(), ended + 1) << "no slot-4 component: refused at once";
}

}  // namespace

namespace {

// The follow command needs a target entity with an object of its own; the previous button of
// the alternative mode then moves the running follow task's target point.
TEST_F(TaskLaunchItemTest, TheFollowCommandFollowsTheTargetsObjectAndThePreviousButtonMovesItsPoint) {
    item.current = 12;
    ASSERT_STREQ(item.commands[item.current]->Label(), "4DBD");
    // The position alone isn't enough for this command; the same press is repeated below with a
    // target.
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{1, 0, 1, 1});
    EXPECT_EQ(Current(), nullptr) << "no target, no task";

    Character target;
    EngineObject object{};
    object.kind = EngineObject::kWorldKind;
    // The link from object to entity: the command is given only the entity and has to find the
    // object that belongs to it.
    object.owner = target.GetHandle();
    object.position = Vec4{0, 0, 6, 1};
    // Gives the object the id that the task's params are checked against. The object is a local,
    // so the id must be forgotten before it goes out of scope.
    ObjectId::Make(&object);
    LaunchGroupStateHash = 0x55;
    item.OnButton(TaskLaunchItem::kRunButton, character, &target, Vec4{1, 0, 1, 1});
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Current(), Task4DBD::StaticType()));
    auto* task = static_cast<Task4DBD*>(Current());
    EXPECT_EQ(task->mode, 0);
    EXPECT_EQ(task->params.objectId, object.id);
    EXPECT_EQ(task->move.settings.moveMode, 0);
    EXPECT_EQ(task->move.settings.intSettingB, 0);
    EXPECT_EQ(task->move.settings.groupStateHash, 0x55u);
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskRunning);

    MenuCustomItem::SetMenuFlags(MenuCustomItem::kAlternativeModeFlag);
    // The index is still 12, so the press reaches the follow command. It needs no target this
    // time, because it works on the task already running.
    item.OnButton(TaskLaunchItem::kPreviousButton, character, nullptr, Vec4{2, 0, 3, 1});
    const Vec4 point = ObjectFollowTarget::GetPosition(task->followTarget);
    EXPECT_EQ(point.x, 2.0f);
    EXPECT_EQ(point.z, 3.0f);
    item.OnButton(TaskLaunchItem::kClearButton, character, nullptr, Vec4{});
    EXPECT_EQ(Current(), task) << "the alternative mode's clear goes to the command";
    MenuCustomItem::SetMenuFlags(0);
    // Ends the follow task while the target and its object still exist; both are locals that are
    // gone by the time TearDown deletes the character.
    TaskControllerBase::Clear(character->taskController);
    LaunchGroupStateHash = 0;
    ObjectId::Forget(&object);
}

}  // namespace

namespace {

// The walk-with-interaction command walks to the position as the move-to command does; the
// object-use command uses the usable object nearest the position until the use is released;
// the release command releases toward the position.
TEST_F(TaskLaunchItemTest, TheInteractionWalkObjectUseAndReleaseCommandsFillTheirRecordsFromThePosition) {
    LaunchGroupStateHash = 0x6262;
    item.current = 2;
    ASSERT_STREQ(item.commands[item.current]->Label(), "8176");
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{3, 0, 4, 1});
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Current(), Task8176::StaticType()));
    const MoveToTaskParams& walk = static_cast<const Task8176*>(Current())->params.move;
    EXPECT_EQ(LocationRef::GetPosition(walk.destination).z, 4.0f);
    EXPECT_EQ(walk.destinationObject, ObjectId::kNone);
    EXPECT_EQ(walk.settings.groupStateHash, 0x6262u);
    EXPECT_EQ(walk.settings.intSettingB, 1);
    EXPECT_EQ(Current()->mode, 0);
    LaunchGroupStateHash = 0;

    // The only usable object here, one unit from the pressed position: z = 5 against z = 4.
    EngineObject usable{};
    usable.kind = TaskF192Params::kUsableKind;
    usable.position = Vec4{3, 0, 5, 1};
    ObjectId::Make(&usable);
    item.current = 3;
    ASSERT_STREQ(item.commands[item.current]->Label(), "F192");
    // The walk from the first part is still running and is replaced by this press, so the type
    // check matters more than the null check: a press that did nothing would leave a task in
    // place.
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{3, 0, 4, 1});
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Current(), TaskF192::StaticType()));
    const TaskF192Params& use = static_cast<const TaskF192*>(Current())->params;
    EXPECT_EQ(use.object, usable.id);
    EXPECT_EQ(use.useDuration, UseUntilReleased);
    EXPECT_EQ(use.moveMode, 0);
    // The task refers to the object by id, so it is ended before that id is forgotten.
    item.OnButton(TaskLaunchItem::kClearButton, character, nullptr, Vec4{});
    ObjectId::Forget(&usable);

    item.current = 9;
    ASSERT_STREQ(item.commands[item.current]->Label(), "E1F4");
    item.OnButton(TaskLaunchItem::kRunButton, character, nullptr, Vec4{3, 0, 4, 1});
    ASSERT_NE(Current(), nullptr);
    ASSERT_TRUE(TaskNode::IsOfType(Current(), TaskE1F4::StaticType()));
    // The parentheses around the Vec4 keep the macro from splitting its arguments at the commas
    // inside the braces. The comparison covers all four components.
    EXPECT_EQ(static_cast<const TaskE1F4*>(Current())->params.targetPoint, (Vec4{3, 0, 4, 1}));
    item.OnButton(TaskLaunchItem::kClearButton, character, nullptr, Vec4{});
}

}  // namespace
