#include "tasks/task_types.h"

#include "tasks/state_task.h"

namespace {

struct PendingType {
    TaskTypeDescriptor* descriptor;
    const char* name;
    uint64_t typeId;
    uint64_t parentTypeId;
};

TaskTypeDescriptor g_Task5230{};
TaskTypeDescriptor g_TaskECC2{};
TaskTypeDescriptor g_Task9BED{};
TaskTypeDescriptor g_Task612E{};
TaskTypeDescriptor g_Task934B{};
TaskTypeDescriptor g_TaskA268{};
TaskTypeDescriptor g_TaskFCA3{};
TaskTypeDescriptor g_TaskE9D1{};
TaskTypeDescriptor g_Task3BE0{};
TaskTypeDescriptor g_TaskAEAA{};
TaskTypeDescriptor g_TaskFBC9{};

// Task5230 belongs to another subsystem and has no class here; its registration is made with
// the others so that every type of the table exists.
const PendingType kPendingTypes[] = {
    {&g_Task5230, "Task5230", Task5230::kTypeId, kTaskNodeTypeId},
    {&g_TaskECC2, "TaskECC2", TaskECC2::kTypeId, StateTask::kTypeId},
    {&g_Task9BED, "Task9BED", Task9BED::kTypeId, StateTask::kTypeId},
    {&g_Task612E, "Task612E", Task612E::kTypeId, StateTask::kTypeId},
    {&g_Task934B, "Task934B", Task934B::kTypeId, StateTask::kTypeId},
    {&g_TaskA268, "TaskA268", TaskA268::kTypeId, StateTask::kTypeId},
    {&g_TaskFCA3, "TaskFCA3", TaskFCA3::kTypeId, kTaskNodeTypeId},
    {&g_TaskE9D1, "TaskE9D1", TaskE9D1::kTypeId, kTaskNodeTypeId},
    {&g_Task3BE0, "Task3BE0", Task3BE0::kTypeId, kTaskNodeTypeId},
    {&g_TaskAEAA, "TaskAEAA", TaskAEAA::kTypeId, kTaskNodeTypeId},
    {&g_TaskFBC9, "TaskFBC9", TaskFBC9::kTypeId, kTaskNodeTypeId},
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

const TaskTypeDescriptor* TaskECC2::StaticType() {
    return TaskTypeRegistry::Built(&g_TaskECC2);
}

const TaskTypeDescriptor* Task9BED::StaticType() {
    return TaskTypeRegistry::Built(&g_Task9BED);
}

const TaskTypeDescriptor* Task612E::StaticType() {
    return TaskTypeRegistry::Built(&g_Task612E);
}

const TaskTypeDescriptor* Task934B::StaticType() {
    return TaskTypeRegistry::Built(&g_Task934B);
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
