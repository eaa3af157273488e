/*
 * Drives a Task69B1 through a character's task controller and checks its walk, the Task8888 that
 * runs beside it and the controller slots it holds. A test may change params_ or the gate first;
 * Start then pushes the record and hands back the running node, and Tick steps the clock and
 * updates the controller. TearDown clears the controller while the character and the clock it
 * points to still exist.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_controller_base.h"
#include "tasks/controller_request.h"
#include "tasks/controller_slots.h"
#include "tasks/task69b1.h"
#include "tasks/task8888.h"
#include "tasks/task_controller.h"

namespace {

// The shift is made in GameTime, since a plain int 1 shifted by 32 bits would not fit.
constexpr GameTime kUnit = GameTime{1} << 32;

// A character whose action gate the test opens and closes.
class Gated : public Character {
public:
    bool ActionGateA() const override { return open; }
    bool open = true;
};

class Task69B1Test : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 1000 * kUnit;
        character_.clock = &clock_;
        Task69B1Params::Init(&params_);
        params_.move.destination = LocationRef::At(Vec4{0.0f, 0.0f, 20.0f, 1.0f});
    }
    void TearDown() override { TaskControllerBase::Clear(character_.taskController); }
    // Pushes params_ as it stands at the call, so changes to it belong before Start. EXPECT is
    // used because gtest's ASSERT macros need a void function; a current task of another type
    // gives null, which callers must check.
    Task69B1* Start() {
        EXPECT_TRUE(TaskControllerBase::Push(character_.taskController, 1, Task69B1::kTypeId, &params_,
                                             sizeof(params_)));
        TaskNode* node = TaskControllerBase::GetCurrentState(character_.taskController);
        return node != nullptr && TaskNode::IsOfType(node, Task69B1::StaticType())
                   ? static_cast<Task69B1*>(node)
                   : nullptr;
    }
    // Null stands both for no sub-task and for one of another type, so tests about a missing
    // action look at subTask itself.
    Task8888* Action(Task69B1* task) {
        TaskNode* sub = task->subTask;
        return sub != nullptr && TaskNode::IsOfType(sub, Task8888::StaticType()) ? static_cast<Task8888*>(sub)
                                                                                 : nullptr;
    }
    void Tick() {
        clock_.now += kUnit;
        TaskControllerBase::Update(character_.taskController);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{};
    Gated character_;
    Task69B1Params params_;
};

// The walk holds slot 3 and slot pointer 1 and runs its action beside it; the action is
// enabled by the task's flag and gives everything back at the end.
TEST_F(Task69B1Test, TheWalkRunsItsActionAndGivesItsSlotsBackAtTheEnd) {
    // 0x40 serves as a marker bit: finding it in the running action shows that the action was
    // given this record.
    params_.action.flags = Task8888Params::kEnabled | 0x40;
    Task69B1* task = Start();
    ASSERT_NE(task, nullptr);
    Task8888* action = Action(task);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->params.flags & 0x40, 0x40) << "the task's own action record";
    EXPECT_EQ(character_.slotPointers[1], Task69B1::kSlotPointerValue);
    EXPECT_EQ(character_.controllerSlots->bankA[3].type, Task69B1Params::kMoveController);
    EXPECT_EQ(character_.controllerSlots->bankB[3].type, Task69B1Params::kMoveController);
    const Locomotion::Request* request = Locomotion::GetRequest(&character_);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->kind, 3) << "the walk asked the locomotion for its destination";
    EXPECT_EQ(LocationRef::GetPosition(request->location).z, 20.0f);

    task->SetActionFlag(0);
    Tick();
    EXPECT_EQ(action->params.flags & Task8888Params::kEnabled, 0);
    task->SetActionFlag(1);
    Tick();
    EXPECT_NE(action->params.flags & Task8888Params::kEnabled, 0);

    // Cleared here and not left to TearDown, so that the released slots can be checked.
    TaskControllerBase::Clear(character_.taskController);
    EXPECT_EQ(character_.slotPointers[1], 0u);
    EXPECT_EQ(character_.controllerSlots->bankA[3].type, kDefaultControllerType);
    EXPECT_EQ(character_.controllerSlots->bankB[3].type, kDefaultControllerType);
}

// An action that ended with a result starts again while the gate holds; one that completed,
// or any while the gate is shut, does not.
TEST_F(Task69B1Test, AnActionEndedWithAResultIsRestartedWhileTheGateHolds) {
    // Shut before Start, because with an open gate the action already exists when Start returns.
    character_.open = false;
    Task69B1* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->subTask, nullptr) << "the gate is shut at the start";
    Tick();
    EXPECT_EQ(task->subTask, nullptr);
    character_.open = true;
    Tick();
    Task8888* first = Action(task);
    ASSERT_NE(first, nullptr) << "the gate opened";

    TaskNode::Finish(first, 0x1234);
    Tick();
    Task8888* second = Action(task);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first) << "a fresh action";
    EXPECT_EQ(TaskNode::GetStatus(second), kTaskRunning);

    TaskNode::Complete(second);
    Tick();
    EXPECT_EQ(task->subTask, second) << "a completed action is not restarted";

    character_.open = false;
    TaskNode::Finish(second, 0x1234);
    Tick();
    EXPECT_EQ(task->subTask, second) << "nor one that ended while the gate is shut";
}

// The action ends with a result while the gate is open, which alone would restart it, and the walk
// fails before the next update. The walk's end must win: the task finishes with kMoveToFailed and
// leaves the old action in place.
TEST_F(Task69B1Test, ItEndsAsAMoveTo) {
    Task69B1* task = Start();
    ASSERT_NE(task, nullptr);
    Tick();
    Task8888* action = Action(task);
    ASSERT_NE(action, nullptr);
    TaskNode::Finish(action, 0x1234);
    Locomotion::SetMoveState(&character_, Locomotion::kFailed);
    // Updated directly and not through Tick, so the ended node stays in the controller and its
    // status and result can still be read.
    task->Update();
    EXPECT_EQ(TaskNode::GetStatus(task), kTaskFinished);
    EXPECT_EQ(task->resultId, kMoveToFailed);
    EXPECT_EQ(task->subTask, action) << "no fresh action once the walk has ended";
}

}  // namespace

namespace {

// The action's enabled bit at the start gives the task's flag; a task pushed without a record
// walks with the defaults, its own controller included.
TEST_F(Task69B1Test, TheFlagFollowsTheActionsEnabledBitAndNoRecordGivesTheDefaults) {
    params_.action.flags = 0x40;
    Task69B1* task = Start();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->actionFlag, 0);
    Tick();
    ASSERT_NE(Action(task), nullptr);
    EXPECT_EQ(Action(task)->params.flags & Task8888Params::kEnabled, 0) << "kept off by the flag";
    TaskControllerBase::Clear(character_.taskController);

    // params_ still holds 0x40 without the enabled bit, yet it plays no part in a push with a null
    // record, so the flag below is 1 and not 0 as in the first half.
    ASSERT_TRUE(TaskControllerBase::Push(character_.taskController, 1, Task69B1::kTypeId, nullptr, 0));
    const auto* plain =
        static_cast<const Task69B1*>(TaskControllerBase::GetCurrentState(character_.taskController));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->params.controllerRequest.type, Task69B1Params::kMoveController);
    EXPECT_EQ(plain->actionFlag, 1);
}

}  // namespace
