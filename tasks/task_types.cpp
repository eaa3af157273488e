#include "tasks/task_types.h"

#include "tasks/movement_task.h"
#include "tasks/state_task.h"

namespace {

// The move-to task's id, the parent of Task69B1.
constexpr uint64_t kMoveToTaskTypeId = 0x91aaf91fc7515743;

struct PendingType {
    TaskTypeDescriptor* descriptor;
    const char* name;
    uint64_t typeId;
    uint64_t parentTypeId;
};

TaskTypeDescriptor g_Task5230{};
TaskTypeDescriptor g_Task3382{};
TaskTypeDescriptor g_TaskECC2{};
TaskTypeDescriptor g_Task9BED{};
TaskTypeDescriptor g_Task51FA{};
TaskTypeDescriptor g_TaskCB93{};
TaskTypeDescriptor g_Task4DBD{};
TaskTypeDescriptor g_Task5B10{};
TaskTypeDescriptor g_Task12C1{};
TaskTypeDescriptor g_TaskD828{};
TaskTypeDescriptor g_Task612E{};
TaskTypeDescriptor g_Task934B{};
TaskTypeDescriptor g_Task3F2D{};
TaskTypeDescriptor g_TaskA268{};
TaskTypeDescriptor g_TaskFCA3{};
TaskTypeDescriptor g_TaskE9D1{};
TaskTypeDescriptor g_Task3BE0{};
TaskTypeDescriptor g_TaskAEAA{};
TaskTypeDescriptor g_TaskFBC9{};
TaskTypeDescriptor g_TaskDDC6{};
TaskTypeDescriptor g_Task78BB{};
TaskTypeDescriptor g_Task42A7{};
TaskTypeDescriptor g_TaskF4A6{};
TaskTypeDescriptor g_Task259C{};
TaskTypeDescriptor g_TaskFC99{};
TaskTypeDescriptor g_TaskF192{};
TaskTypeDescriptor g_Task8176{};
TaskTypeDescriptor g_Task69B1{};
TaskTypeDescriptor g_Task718D{};
TaskTypeDescriptor g_Task1D63{};
TaskTypeDescriptor g_TaskE1F4{};
TaskTypeDescriptor g_Task5E3E{};
TaskTypeDescriptor g_UseInteractiveEntityTask{};
TaskTypeDescriptor g_Task9ECA{};

// Task5230 belongs to another subsystem and has no class here; its registration is made with
// the others so that every type of the table exists.
const PendingType kPendingTypes[] = {
    {&g_Task5230, "Task5230", Task5230::kTypeId, kTaskNodeTypeId},
    {&g_Task3382, "Task3382", Task3382::kTypeId, StateTask::kTypeId},
    {&g_TaskECC2, "TaskECC2", TaskECC2::kTypeId, StateTask::kTypeId},
    {&g_Task9BED, "Task9BED", Task9BED::kTypeId, StateTask::kTypeId},
    {&g_Task51FA, "Task51FA", Task51FA::kTypeId, StateTask::kTypeId},
    {&g_TaskCB93, "TaskCB93", TaskCB93::kTypeId, kTaskNodeTypeId},
    {&g_Task4DBD, "Task4DBD", Task4DBD::kTypeId, StateTask::kTypeId},
    {&g_Task5B10, "Task5B10", Task5B10::kTypeId, kTaskNodeTypeId},
    {&g_Task12C1, "Task12C1", Task12C1::kTypeId, StateTask::kTypeId},
    {&g_TaskD828, "TaskD828", TaskD828::kTypeId, StateTask::kTypeId},
    {&g_Task612E, "Task612E", Task612E::kTypeId, StateTask::kTypeId},
    {&g_Task934B, "Task934B", Task934B::kTypeId, StateTask::kTypeId},
    {&g_Task3F2D, "Task3F2D", Task3F2D::kTypeId, kTaskNodeTypeId},
    {&g_TaskA268, "TaskA268", TaskA268::kTypeId, StateTask::kTypeId},
    {&g_TaskFCA3, "TaskFCA3", TaskFCA3::kTypeId, kTaskNodeTypeId},
    {&g_TaskE9D1, "TaskE9D1", TaskE9D1::kTypeId, kTaskNodeTypeId},
    {&g_Task3BE0, "Task3BE0", Task3BE0::kTypeId, kTaskNodeTypeId},
    {&g_TaskAEAA, "TaskAEAA", TaskAEAA::kTypeId, kTaskNodeTypeId},
    {&g_TaskFBC9, "TaskFBC9", TaskFBC9::kTypeId, kTaskNodeTypeId},
    {&g_TaskDDC6, "TaskDDC6", TaskDDC6::kTypeId, StateTask::kTypeId},
    {&g_Task78BB, "Task78BB", Task78BB::kTypeId, MovementTask::kTypeId},
    {&g_Task42A7, "Task42A7", Task42A7::kTypeId, StateTask::kTypeId},
    {&g_TaskF4A6, "TaskF4A6", TaskF4A6::kTypeId, StateTask::kTypeId},
    {&g_Task259C, "Task259C", Task259C::kTypeId, StateTask::kTypeId},
    {&g_TaskFC99, "TaskFC99", TaskFC99::kTypeId, kTaskNodeTypeId},
    {&g_TaskF192, "TaskF192", TaskF192::kTypeId, StateTask::kTypeId},
    {&g_Task8176, "Task8176", Task8176::kTypeId, StateTask::kTypeId},
    {&g_Task69B1, "Task69B1", Task69B1::kTypeId, kMoveToTaskTypeId},
    {&g_Task718D, "Task718D", Task718D::kTypeId, StateTask::kTypeId},
    {&g_Task1D63, "Task1D63", Task1D63::kTypeId, kTaskNodeTypeId},
    {&g_TaskE1F4, "TaskE1F4", TaskE1F4::kTypeId, StateTask::kTypeId},
    {&g_Task5E3E, "Task5E3E", Task5E3E::kTypeId, kTaskNodeTypeId},
    {&g_UseInteractiveEntityTask, "UseInteractiveEntityTask", UseInteractiveEntityTask::kTypeId, StateTask::kTypeId},
    {&g_Task9ECA, "Task9ECA", Task9ECA::kTypeId, StateTask::kTypeId},
};

const bool kRegistered = [] {
    for (const PendingType& type : kPendingTypes)
        TaskTypeRegistry::Register(type.descriptor, type.name, type.typeId, nullptr, 0, 0, type.parentTypeId);
    return true;
}();

}  // namespace

const TaskTypeDescriptor* Task5230::StaticType() {
    return TaskTypeRegistry::Built(&g_Task5230);
}

const TaskTypeDescriptor* Task3382::StaticType() {
    return TaskTypeRegistry::Built(&g_Task3382);
}

const TaskTypeDescriptor* TaskECC2::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskECC2);
}

const TaskTypeDescriptor* Task9BED::StaticType() {
    return TaskTypeRegistry::Built(&g_Task9BED);
}

const TaskTypeDescriptor* Task51FA::StaticType() {
    return TaskTypeRegistry::Built(&g_Task51FA);
}

const TaskTypeDescriptor* TaskCB93::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskCB93);
}

const TaskTypeDescriptor* Task4DBD::StaticType() {
    return TaskTypeRegistry::Built(&g_Task4DBD);
}

const TaskTypeDescriptor* Task5B10::StaticType() {
    return TaskTypeRegistry::Built(&g_Task5B10);
}

const TaskTypeDescriptor* Task12C1::StaticType() {
    return TaskTypeRegistry::Built(&g_Task12C1);
}

const TaskTypeDescriptor* TaskD828::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskD828);
}

const TaskTypeDescriptor* Task612E::StaticType() {
    return TaskTypeRegistry::Built(&g_Task612E);
}

const TaskTypeDescriptor* Task934B::StaticType() {
    return TaskTypeRegistry::Built(&g_Task934B);
}

const TaskTypeDescriptor* Task3F2D::StaticType() {
    return TaskTypeRegistry::Built(&g_Task3F2D);
}

const TaskTypeDescriptor* TaskA268::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskA268);
}

const TaskTypeDescriptor* TaskFCA3::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskFCA3);
}

const TaskTypeDescriptor* TaskE9D1::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskE9D1);
}

const TaskTypeDescriptor* Task3BE0::StaticType() {
    return TaskTypeRegistry::Built(&g_Task3BE0);
}

const TaskTypeDescriptor* TaskAEAA::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskAEAA);
}

const TaskTypeDescriptor* TaskFBC9::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskFBC9);
}

const TaskTypeDescriptor* TaskDDC6::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskDDC6);
}

const TaskTypeDescriptor* Task78BB::StaticType() {
    return TaskTypeRegistry::Built(&g_Task78BB);
}

const TaskTypeDescriptor* Task42A7::StaticType() {
    return TaskTypeRegistry::Built(&g_Task42A7);
}

const TaskTypeDescriptor* TaskF4A6::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskF4A6);
}

const TaskTypeDescriptor* Task259C::StaticType() {
    return TaskTypeRegistry::Built(&g_Task259C);
}

const TaskTypeDescriptor* TaskFC99::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskFC99);
}

const TaskTypeDescriptor* TaskF192::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskF192);
}

const TaskTypeDescriptor* Task8176::StaticType() {
    return TaskTypeRegistry::Built(&g_Task8176);
}

const TaskTypeDescriptor* Task69B1::StaticType() {
    return TaskTypeRegistry::Built(&g_Task69B1);
}

const TaskTypeDescriptor* Task718D::StaticType() {
    return TaskTypeRegistry::Built(&g_Task718D);
}

const TaskTypeDescriptor* Task1D63::StaticType() {
    return TaskTypeRegistry::Built(&g_Task1D63);
}

const TaskTypeDescriptor* TaskE1F4::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskE1F4);
}

const TaskTypeDescriptor* Task5E3E::StaticType() {
    return TaskTypeRegistry::Built(&g_Task5E3E);
}

const TaskTypeDescriptor* UseInteractiveEntityTask::StaticType() {
    return TaskTypeRegistry::Built(&g_UseInteractiveEntityTask);
}

const TaskTypeDescriptor* Task9ECA::StaticType() {
    return TaskTypeRegistry::Built(&g_Task9ECA);
}
