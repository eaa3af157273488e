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

// Task5230 belongs to another subsystem and has no class here; its registration is made with
// the others so that every type of the table exists.
const PendingType kPendingTypes[] = {
    {&g_Task5230, "Task5230", Task5230::kTypeId, kTaskNodeTypeId},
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
