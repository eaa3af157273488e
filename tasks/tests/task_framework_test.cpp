/*
 * Checks the task framework with a small task of its own, Stepping, whose single state completes
 * the node on its third tick. Stepping is registered during static initialization so that a
 * controller can create it by type id. The tests then follow a node from push through updates to
 * its end, the order in which a runner is stopped, the start and end counts kept per type, and the
 * ancestry of registered types. Those counts are shared by the whole process, so the test that
 * reads them resets them first.
 */
#include <gtest/gtest.h>

#include "engine/tasks/task_controller_base.h"
#include "tasks/move_to_task.h"
#include "tasks/movement_task.h"
#include "tasks/state_task.h"
#include "tasks/task_summary.h"
#include "tasks/task_types.h"

namespace {

// A state task with one 96-byte state that counts its ticks and ends the node on the third.
class Counting : public TaskState {
public:
    // Returns true while the state goes on. Ticks 1 and 2 do so; tick 3 completes the node and
    // returns false, as there is nothing left to run.
    bool Tick() override {
        if (++ticks < 3) return true;
        TaskNode::Complete(Node());
        return false;
    }
    int32_t ticks = 0;
    // Pads the state to 96 bytes, so the runner's block has to follow the size the task reports.
    unsigned char room[96 - sizeof(TaskState) - sizeof(int32_t)] = {};
};
constexpr StateDescriptor kCounting = MakeStateDescriptor<Counting>("Counting");

class Stepping : public StateTask {
public:
    static constexpr uint64_t kTypeId = 0x7a51000000000001;
    // The parameter pointer is ignored, which lets the tests push this type with null and size 0.
    explicit Stepping(const void*) : StateTask(kTypeId) {}
    // The runner builds its states inside a block of this size, so it must be at least as large as
    // the largest state the task enters. Here that is the only one.
    size_t GetStateBlockSize() const override { return sizeof(Counting); }
    void EnterInitialState() override { StateRunner::SwitchTo(&runner, &kCounting); }
};

// Has static storage because the registry is given its address, and is defined before kRegistered,
// whose initializer uses it.
TaskTypeDescriptor g_stepping{};
// The value itself is not needed: initializing it runs the registration before any test body
// starts.
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_stepping, "Stepping", Stepping::kTypeId, CreateTaskNode<Stepping, void>,
                               sizeof(Stepping), 0, StateTask::kTypeId);
    return true;
}();

TEST(StateTaskTest, TheRunnerHoldsTheLargestStateAndTheNodeTicksIt) {
    // The controller is built inside this aligned buffer, so no delete applies; the test calls the
    // destructor itself as the last use.
    alignas(TaskControllerBase) unsigned char block[sizeof(TaskControllerBase)] = {};
    TaskControllerBase* controller = TaskControllerBase::Construct(block);
    ASSERT_TRUE(TaskControllerBase::Push(controller, 2, Stepping::kTypeId, nullptr, 0));
    auto* node = static_cast<Stepping*>(TaskControllerBase::GetCurrentState(controller));
    EXPECT_EQ(node->runner.GetBlockSize(), sizeof(Counting));
    EXPECT_GT(sizeof(Counting), 32u);
    ASSERT_NE(node->runner.GetCurrent(), nullptr);
    EXPECT_STREQ(node->statusText, "Counting");
    TaskControllerBase::Update(controller);
    TaskControllerBase::Update(controller);
    EXPECT_NE(TaskControllerBase::GetCurrentState(controller), nullptr);
    // The node must not be used after this update, because the controller drops it on completion.
    TaskControllerBase::Update(controller);  // the third tick completes it
    EXPECT_EQ(TaskControllerBase::GetCurrentState(controller), nullptr);
    controller->~TaskControllerBase();
}

// A stepping task whose end hook notes whether the state was still current when it ran.
class EndHooked : public Stepping {
public:
    using Stepping::Stepping;
    void OnRunnerEnd() override {
        ++ends;
        // Recorded inside the hook, because by the time StopRunner returns the state is gone and
        // the order could no longer be seen.
        stateWasCurrent = runner.GetCurrent() != nullptr;
    }
    int32_t ends = 0;
    bool stateWasCurrent = false;
};

TEST(StateTaskTest, StoppingTheRunnerRunsTheEndHookWhileTheStateIsStillCurrent) {
    EndHooked node(nullptr);
    // Started without a controller, so the hook can only come from the StopRunner call below.
    node.StartRunner();
    ASSERT_NE(node.runner.GetCurrent(), nullptr);
    node.StopRunner();
    EXPECT_EQ(node.ends, 1);
    EXPECT_TRUE(node.stateWasCurrent);
    EXPECT_EQ(node.runner.GetCurrent(), nullptr);
}

TEST(TaskSummaryTest, EachStartAndEachEndIsCountedOnTheNodesOwnTypeOnce) {
    TaskTypeRegistry::ResetCounts();
    // Types with no starts are left out of the text, so after a reset there is no bracketed part.
    EXPECT_EQ(DescribeTasks(), "0 started, 0 ended");
    alignas(TaskControllerBase) unsigned char block[sizeof(TaskControllerBase)] = {};
    TaskControllerBase* controller = TaskControllerBase::Construct(block);
    ASSERT_TRUE(TaskControllerBase::Push(controller, 2, Stepping::kTypeId, nullptr, 0));
    EXPECT_EQ(DescribeTasks(), "1 started, 0 ended (Stepping 1 started, 0 ended)");
    // A second push replaces the first: one more start, one end.
    ASSERT_TRUE(TaskControllerBase::Push(controller, 1, Stepping::kTypeId, nullptr, 0));
    EXPECT_EQ(g_stepping.started.load(), 2u);
    EXPECT_EQ(g_stepping.ended.load(), 1u);
    // The replacement counts its ticks from zero and ends on the third; the fourth update shows
    // that a controller with no task is harmless and adds nothing to the counts.
    for (int32_t tick = 0; tick < 4; ++tick) TaskControllerBase::Update(controller);
    EXPECT_EQ(DescribeTasks(), "2 started, 2 ended (Stepping 2 started, 2 ended)");
    EXPECT_EQ(MoveToTask::StaticType()->started.load(), 0u);
    controller->~TaskControllerBase();
    // Leaves the shared counts at zero for whatever test runs next.
    TaskTypeRegistry::ResetCounts();
}

TEST(TaskTypesTest, TypesWithoutTheirCodeAreRegisteredWithTheirAncestry) {
    // Ancestry is tested both ways: a type is kind of itself and of each base up the chain, but
    // not of a sibling.
    const TaskTypeDescriptor* task78bb = Task78BB::StaticType();
    for (uint64_t ancestor : {MovementTask::kTypeId, StateTask::kTypeId, Task78BB::kTypeId})
        EXPECT_TRUE(TypeInfo::IsKindOf(task78bb, ancestor)) << std::hex << ancestor;
    EXPECT_FALSE(TypeInfo::IsKindOf(task78bb, Task42A7::kTypeId));
    const TaskTypeDescriptor* task69b1 = Task69B1::StaticType();
    for (uint64_t ancestor :
         {MoveToTask::kTypeId, MovementTask::kTypeId, StateTask::kTypeId, Task69B1::kTypeId})
        EXPECT_TRUE(TypeInfo::IsKindOf(task69b1, ancestor)) << std::hex << ancestor;
    EXPECT_FALSE(TypeInfo::IsKindOf(task69b1, Task78BB::kTypeId));
    EXPECT_TRUE(TypeInfo::IsKindOf(TaskDDC6::StaticType(), StateTask::kTypeId));
    EXPECT_FALSE(TypeInfo::IsKindOf(TaskCB93::StaticType(), StateTask::kTypeId));

    alignas(TaskControllerBase) unsigned char block[sizeof(TaskControllerBase)] = {};
    TaskControllerBase* controller = TaskControllerBase::Construct(block);
    // The type is known to the registry but the push is refused, and the controller is left
    // without a current task.
    EXPECT_FALSE(TaskControllerBase::Push(controller, 1, Task5230::kTypeId, nullptr, 0));
    EXPECT_EQ(TaskControllerBase::GetCurrentState(controller), nullptr);
    controller->~TaskControllerBase();
}

}  // namespace
