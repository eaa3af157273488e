/*
 * Asks the locomotion for one blended stop at the start and from then on only watches: each update
 * tests the rest condition again and completes the task when it holds. A character already at rest
 * completes without a stop request.
 */
#include "tasks/task1d63.h"

#include "engine/navigation/locomotion.h"

namespace {

TaskTypeDescriptor g_task1D63{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task1D63, "Task1D63", Task1D63::kTypeId, Task1D63::Create, sizeof(Task1D63),
                               0, kTaskNodeTypeId);
    return true;
}();

// At rest: the engine holds it in no scripted stance and it has no current target.
bool IsAtRest(const WorldEntity* character) {
    return !Entity::QueryStateFlagE(character) && character->GetCurrentTarget() == nullptr;
}

}  // namespace

TaskNode* Task1D63::Create(const void* params, void* memory) {
    return CreateTaskNode<Task1D63, void>(params, memory);
}

const TaskTypeDescriptor* Task1D63::StaticType() {
    return TaskTypeRegistry::Built(&g_task1D63);
}

void Task1D63::OnStart() {
    TaskNode::OnStart();
    WorldEntity* character = TaskNode::ResolveOwner(this);
    if (character == nullptr || IsAtRest(character)) {
        TaskNode::Complete(this);
        return;
    }
    Locomotion::Stop(character, kStopBlend);
}

void Task1D63::Update() {
    const WorldEntity* character = TaskNode::ResolveOwner(this);
    // An owner that no longer resolves also completes the task, as in OnStart, so nothing waits on
    // a character that is gone.
    if (character == nullptr || IsAtRest(character)) TaskNode::Complete(this);
}
