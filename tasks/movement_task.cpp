/*
 * Registers the MovementTask type under StateTask's type id during static initialisation, and
 * fetches its descriptor from the registry on request.
 */
#include "tasks/movement_task.h"

namespace {

TaskTypeDescriptor g_movementTask{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_movementTask, "MovementTask", MovementTask::kTypeId, nullptr,
                               sizeof(StateTask), 0, StateTask::kTypeId);
    return true;
}();

}  // namespace

const TaskTypeDescriptor* MovementTask::StaticType() {
    return TaskTypeRegistry::Built(&g_movementTask);
}
