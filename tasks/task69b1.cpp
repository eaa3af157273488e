/*
 * Runs a move-to walk with an item action as its sub-task. The constructor splits the one record
 * between the walk and the action. Each update first passes the action flag down to an action
 * already there, then lets the walk update, and last decides whether an action has to be pushed.
 * The same gate on the character is asked at the start and before each of those later pushes.
 */
#include "tasks/task69b1.h"

#include "character/character_fwd.h"
#include "tasks/action_tasks.h"
#include "tasks/character_reads.h"
#include "tasks/task_types.h"

namespace {

Character* OwnerOf(const TaskNode* node) {
    return CastAnyToCharacter(TaskNode::ResolveOwner(node));
}

TaskTypeDescriptor g_task69B1{};
const bool kRegistered = [] {
    TaskTypeRegistry::Register(&g_task69B1, "Task69B1", Task69B1::kTypeId, Task69B1::Create, sizeof(Task69B1),
                               sizeof(Task69B1Params), MoveToTask::kTypeId);
    return true;
}();

}  // namespace

Task69B1Params* Task69B1Params::Init(Task69B1Params* params) {
    *params = Task69B1Params{};
    MoveToTaskParams::Init(&params->move);
    params->move.controllerRequest = ControllerRequest{};
    params->move.controllerRequest.type = kMoveController;
    Task8888Params::Init(&params->action);
    return params;
}

// A null record falls back to the initialised defaults. The flag starts from the record's enabled
// bit, and Update copies it into the action.
Task69B1::Task69B1(const Task69B1Params* record) : MoveToTask(nullptr) {
    MoveToTask::ConstructWithType(this, kTypeId);
    Task8888Params::Init(&action);
    Task69B1Params defaults;
    Task69B1Params::Init(&defaults);
    const Task69B1Params& source = record != nullptr ? *record : defaults;
    params = source.move;
    action = source.action;
    actionFlag = (action.flags & Task8888Params::kEnabled) != 0 ? 1 : 0;
}

TaskNode* Task69B1::Create(const void* params, void* memory) {
    return CreateTaskNode<Task69B1, Task69B1Params>(params, memory);
}

const TaskTypeDescriptor* Task69B1::StaticType() {
    return TaskTypeRegistry::Built(&g_task69B1);
}

void Task69B1::PushAction() {
    TaskNode::PushSubTask(this, Task8888::kTypeId, &action);
}

void Task69B1::OnStart() {
    if (Character* character = OwnerOf(this)) {
        ActivateControllerSlot(character, kControllerSlot, params.controllerRequest, StopBlend);
        SetSlotPointerOf(character, 1, kSlotPointerValue);
        if (PassesActionGateA(character)) PushAction();
    }
    MoveToTask::OnStart();
}

void Task69B1::Update() {
    TaskNode* sub = subTask;
    if (sub != nullptr && TaskNode::IsOfType(sub, Task8888::StaticType()))
        Task8888::SetEnabled(static_cast<Task8888*>(sub), actionFlag != 0);
    MoveToTask::Update();
    if (TaskNode::HasEnded(this)) return;
    const Character* character = OwnerOf(this);
    // Read again because the base update may have changed the sub-task. A running action is left
    // alone, and so is one that completed: only a missing sub-task or a finished one leads to a
    // new push.
    sub = subTask;
    if (character != nullptr && PassesActionGateA(character) &&
        (sub == nullptr || TaskNode::GetStatus(sub) == kTaskFinished))
        PushAction();
}

void Task69B1::OnEnd() {
    MoveToTask::OnEnd();
    if (Character* character = OwnerOf(this)) {
        SetSlotPointerOf(character, 1, 0);
        ResetControllerSlotOf(character, kControllerSlot);
    }
    TaskNode::EndSubTask(this);
}
