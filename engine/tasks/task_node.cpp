/*
 * Supplies the default lifecycle steps of a task node and the helpers that run sub-tasks, deliver
 * messages and record an ending. Starting a sub-task and delivering a message are bracketed by the
 * controller's EnterOperation and LeaveOperation, so a node that ends in between stays allocated
 * until the operation is left. Finish and Complete just write the status word; OnEnd and the
 * freeing come later, from the controller.
 */
#include "engine/tasks/task_node.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_now.h"

namespace {

// The range is half open: with low 0x1000, high 0x1040 and delta 0x100, 0x1000 becomes 0x1100
// while 0x1040 stays.
template <typename T>
void MoveIfInside(T*& pointer, ptrdiff_t delta, const void* low, const void* high) {
    const auto at = reinterpret_cast<uintptr_t>(pointer);
    if (at < reinterpret_cast<uintptr_t>(low) || at >= reinterpret_cast<uintptr_t>(high)) return;
    pointer = reinterpret_cast<T*>(at + delta);
}

}  // namespace

// An id the registry does not know leaves the descriptor null, which IsOfType and LogV allow for.
void TaskNode::Construct(TaskNode* node, uint64_t typeId) {
    node->status = 0;
    node->resultId = 0;
    node->descriptor = TaskTypeRegistry::Find(typeId);
}

void TaskNode::Destroy(TaskNode* node) {
    node->handler = nullptr;
}

void TaskNode::OnStart() {}

void TaskNode::OnEnd() {
    EndSubTask(this);
}

// The qualified call runs the base step and not an override's OnStart, so resuming does not repeat
// a task type's own start work.
bool TaskNode::OnResume() {
    TaskNode::OnStart();
    return true;
}

void TaskNode::Relocate(ptrdiff_t delta, const void* low, const void* high) {
    MoveIfInside(handler, delta, low, high);
}

bool TaskNode::PushSubTask(TaskNode* node, uint64_t typeId, const void* params) {
    TaskControllerBase* controller = node->controller;
    // The child is made before anything else changes, so a refused push leaves the present
    // sub-task running.
    TaskNode* child = TaskControllerBase::MakeNode(controller, typeId, params, node->owner);
    if (child == nullptr) return false;
    TaskControllerBase::EnterOperation(controller);
    EndSubTask(node);
    // The links are set before StartNode because the child's OnStart may already use them.
    child->parent = node;
    child->mode = node->mode;
    node->subTask = child;
    TaskControllerBase::StartNode(child);
    TaskControllerBase::LeaveOperation(controller);
    return true;
}

void TaskNode::EndSubTask(TaskNode* node) {
    TaskNode* child = node->subTask;
    if (child == nullptr) return;
    // Unlinked before the release, so a nested EndSubTask finds null and returns.
    node->subTask = nullptr;
    TaskControllerBase::Release(child);
}

TypedValue* TaskNode::SendMessage(TaskNode* node, TypedValue* out, uint64_t message, const TypedValue& a1,
                                  const TypedValue& a2, const TypedValue& a3, const TypedValue& a4) {
    NamedMessage record;
    record.id = message;
    record.sender = node->owner;
    record.SetFourArgs(a1, a2, a3, a4);
    TaskControllerBase::EnterOperation(node->controller);
    node->OnMessage(&record);
    TaskControllerBase::LeaveOperation(node->controller);
    *out = record.result;
    return out;
}

void TaskNode::Finish(TaskNode* node, uint64_t result) {
    if (HasEnded(node)) return;
    // Bits above the low two survive: 5 becomes (5 & ~3) | 2 = 6.
    node->status = (node->status & ~kTaskStatusMask) | kTaskFinished;
    node->resultId = result;
}

void TaskNode::Complete(TaskNode* node) {
    if (HasEnded(node)) return;
    node->status = (node->status & ~kTaskStatusMask) | kTaskCompleted;
}

const EntityClock* TaskNode::GetClock(const TaskNode* node) {
    return ClockOf(node->owner.Resolve());
}

bool TaskNode::IsOfType(const TaskNode* node, const TaskTypeDescriptor* descriptor) {
    if (node == nullptr || node->descriptor == nullptr || descriptor == nullptr) return false;
    return IsOfClass(node->descriptor->Record(), &descriptor->classDescriptor);
}

void TaskNode::LogV(const TaskNode* node, const char* format, va_list arguments) {
    char line[256];
    std::vsnprintf(line, sizeof(line), format, arguments);
    LogToChannel(7, "%s: %s", node->descriptor != nullptr ? node->descriptor->name : "task", line);
}

void TaskNode::SetStatusText(TaskNode* node, const char* text) {
    std::snprintf(node->statusText, sizeof(node->statusText), "%s", text != nullptr ? text : "");
}

void TaskNode::SetStatusTextF(TaskNode* node, const char* text, const char* format, const char* argument) {
    // Text and tail are joined in statusText and cut to 63 characters.
    char tail[sizeof(node->statusText)];
    std::snprintf(tail, sizeof(tail), format != nullptr ? format : "%s", argument != nullptr ? argument : "");
    std::snprintf(node->statusText, sizeof(node->statusText), "%s%s", text != nullptr ? text : "", tail);
}
