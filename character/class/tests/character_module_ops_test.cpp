#include <gtest/gtest.h>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"
#include "tasks/task_types.h"

namespace {

// Tasks whose class derives from the queried classes, and one that derives from none.
template <uint64_t kId>
class StandInTask : public TaskNode {
public:
    static constexpr uint64_t kTypeId = kId;
    explicit StandInTask(const void*) { TaskNode::Construct(this, kTypeId); }
    ~StandInTask() override { TaskNode::Destroy(this); }
};
using Derived12C1 = StandInTask<0x7a52000000000101>;
using DerivedMoveTo = StandInTask<0x7a52000000000102>;
using Derived78BB = StandInTask<0x7a52000000000103>;
using Unrelated = StandInTask<0x7a52000000000104>;

template <typename T>
void RegisterStandIn(TaskTypeDescriptor* descriptor, const char* name, uint64_t parent) {
    TaskTypeRegistry::Register(descriptor, name, T::kTypeId, CreateTaskNode<T, void>, sizeof(T), 0, parent);
}
TaskTypeDescriptor g_derived12C1{};
TaskTypeDescriptor g_derivedMoveTo{};
TaskTypeDescriptor g_derived78BB{};
TaskTypeDescriptor g_unrelated{};
const bool kRegistered = [] {
    RegisterStandIn<Derived12C1>(&g_derived12C1, "Derived12C1", Task12C1::kTypeId);
    RegisterStandIn<DerivedMoveTo>(&g_derivedMoveTo, "DerivedMoveTo", MoveToTask::kTypeId);
    RegisterStandIn<Derived78BB>(&g_derived78BB, "Derived78BB", Task78BB::kTypeId);
    RegisterStandIn<Unrelated>(&g_unrelated, "Unrelated", TaskTypeRegistry::Root()->TypeId());
    return true;
}();

TEST(CurrentTaskQueries, EachAnswersTheCurrentTaskOfItsClassOrADerivedOne) {
    ScopedAssertThrow assertThrow;
    Character character;
    ASSERT_NE(character.taskController, nullptr);
    EXPECT_EQ(Character::GetCurrentTaskOfTypeD(&character), nullptr) << "no task";
    EXPECT_EQ(Character::GetCurrentMoveToTask(&character), nullptr);
    EXPECT_EQ(Character::GetCurrentTaskOfType78BB(&character), nullptr);

    struct Case {
        uint64_t type;
        bool task12C1, moveTo, task78BB;
    };
    const Case cases[] = {
        {Derived12C1::kTypeId, true, false, false},
        {DerivedMoveTo::kTypeId, false, true, false},
        {Derived78BB::kTypeId, false, false, true},
        {Unrelated::kTypeId, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        ASSERT_TRUE(TaskControllerBase::Push(character.taskController, 2, k.type, nullptr, 0));
        TaskNode* current = TaskControllerBase::GetCurrentState(character.taskController);
        EXPECT_EQ(Character::GetCurrentTaskOfTypeD(&character), k.task12C1 ? current : nullptr);
        EXPECT_EQ(Character::GetCurrentMoveToTask(&character), k.moveTo ? current : nullptr);
        EXPECT_EQ(Character::GetCurrentTaskOfType78BB(&character), k.task78BB ? current : nullptr);
    }
    TaskControllerBase::CancelCurrent(character.taskController);
    EXPECT_EQ(TaskControllerBase::GetCurrentState(character.taskController), nullptr);
}

}  // namespace
