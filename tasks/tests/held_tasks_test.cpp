/*
 * Pushes task types by id with their parameter records into a bare task controller and checks how
 * the nodes start, keep running and end. The fixture builds the controller in its own memory; a
 * test fills a record, pushes it, reads the current node and ends it with Clear.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/tasks/task_controller_base.h"
#include "tasks/held_tasks.h"
#include "tasks/task_types.h"

namespace {

class HeldTasksTest : public ::testing::Test {
protected:
    // Built in place inside the fixture's aligned bytes, so TearDown calls the destructor by hand
    // and no memory is freed.
    void SetUp() override { controller = TaskControllerBase::Construct(block); }
    void TearDown() override { controller->~TaskControllerBase(); }
    TaskNode* Current() const { return TaskControllerBase::GetCurrentState(controller); }

    alignas(TaskControllerBase) unsigned char block[sizeof(TaskControllerBase)] = {};
    TaskControllerBase* controller = nullptr;
};

// The static type is stored as a function and called only while the test runs, so the table does
// not depend on initialisation order.
struct HeldCase {
    uint64_t typeId;
    size_t paramsSize;
    const TaskTypeDescriptor* (*staticType)();
};

// Each type a behaviour module hands to a character starts from its own record, runs and
// keeps running through updates (it reports no result it did not earn), and ends only when
// the controller ends it.
TEST_F(HeldTasksTest, EachTypeStartsRunsAndEndsOnlyWhenEnded) {
    const HeldCase cases[] = {
        {Task42A7::kTypeId, sizeof(Task42A7Params), &Task42A7::StaticType},
        {Task3F2D::kTypeId, sizeof(Task3F2DParams), &Task3F2D::StaticType},
    };
    alignas(16) unsigned char record[4096] = {};
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.typeId);
        // The type id is the start of the record; the rest stays zero, so both types run on
        // otherwise blank parameters.
        std::memcpy(record, &c.typeId, sizeof(c.typeId));
        const void* params = c.paramsSize != 0 ? record : nullptr;
        ASSERT_TRUE(TaskControllerBase::Push(controller, 1, c.typeId, params, c.paramsSize));
        // Eight bytes too many: the size has to match the registered one exactly.
        EXPECT_FALSE(TaskControllerBase::Push(controller, 1, c.typeId, record, c.paramsSize + 8))
            << "a record of another size is refused";
        ASSERT_TRUE(TaskControllerBase::Push(controller, 1, c.typeId, params, c.paramsSize));
        TaskNode* node = Current();
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(TaskNode::IsOfType(node, c.staticType()));
        for (int32_t tick = 0; tick < 3; ++tick) TaskControllerBase::Update(controller);
        EXPECT_EQ(Current(), node);
        EXPECT_EQ(TaskNode::GetStatus(node), kTaskRunning);
        TaskControllerBase::Clear(controller);
        EXPECT_EQ(Current(), nullptr);
    }
    // Two pushes per type were accepted, so the nodes that were replaced have to be gone as well
    // as the cleared ones.
    EXPECT_EQ(controller->liveNodes, 0u);
}

TEST_F(HeldTasksTest, TheNodeKeepsTheCallersRecordAndInitGivesTheDefaults) {
    Task718DParams params;
    Task718DParams::Init(&params, 5, 3);
    ASSERT_TRUE(TaskControllerBase::Push(controller, 1, Task718D::kTypeId, &params, sizeof(params)));
    // Changing the caller's record after the push must not reach the node, which still reads 5.
    params.actionMode = 9;  // the node holds its own copy
    const auto* node = static_cast<const Task718D*>(Current());
    EXPECT_EQ(node->params.actionMode, 5);
    EXPECT_EQ(node->params.countLimit, 3);
    EXPECT_EQ(node->params.action.request.type, Task8888Params::kDefaultController);

    Task42A7Params settings;
    Task42A7Params::Init(&settings);
    EXPECT_EQ(settings.settings.moveMode, 3);
    EXPECT_EQ(settings.settings.floatSettingC, 0.0f);
    Task69B1Params walk;
    Task69B1Params::Init(&walk);
    EXPECT_EQ(walk.move.controllerRequest.type, Task69B1Params::kMoveController);
    Task78BBParams strafe;
    EXPECT_EQ(Task78BBParams::Init(&strafe)->settings.floatSettingC, 1.0f);
}

// The node passes as a MoveToTask and shows the carried move's destination as its own parameters,
// so code written for a plain move works on it.
TEST_F(HeldTasksTest, Task69B1IsAMoveOverTheMoveItCarries) {
    Task69B1Params params;
    Task69B1Params::Init(&params);
    params.move.destination = LocationRef::At(Vec4{4, 0, 2, 1});
    ASSERT_TRUE(TaskControllerBase::Push(controller, 1, Task69B1::kTypeId, &params, sizeof(params)));
    const auto* node = static_cast<const Task69B1*>(Current());
    ASSERT_TRUE(TaskNode::IsOfType(node, MoveToTask::StaticType()));
    EXPECT_EQ(LocationRef::GetPosition(node->params.destination).x, 4.0f);
    EXPECT_EQ(node->actionFlag, 1) << "bit 3 of the action's flags";
}

}  // namespace
