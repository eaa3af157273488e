/*
 * Runs a chain of task nodes for one controller, from creation through start, ticks and messages
 * to teardown. The chain hangs from head through each node's subTask, and only the top-level node
 * is replaced or dropped here. Ending and freeing are separate: EndNode runs OnEnd once, while
 * Release also puts the node on the retired list. Operations are bracketed by EnterOperation and
 * LeaveOperation, and the list is emptied when the outermost one leaves, so a node can end itself
 * or be replaced from its own callback without losing its memory.
 */
#include "engine/tasks/task_controller_base.h"

#include <atomic>
#include <new>

#include "engine/memory/memory.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"

namespace {

// Relaxed order is enough for this tally, as no other data is published through it.
std::atomic<int64_t> g_liveNodes{0};

void FreeNode(TaskNode* node) {
    // Both fields are read first because the node's memory cannot be used after the destructor and
    // MemFree.
    TaskControllerBase* controller = node->controller;
    const uint32_t size = node->allocatedSize;
    node->~TaskNode();
    if (size == 0) return;  // built in memory its maker owns
    MemFree(node, size);
    g_liveNodes.fetch_sub(1, std::memory_order_relaxed);
    if (controller != nullptr) --controller->liveNodes;
}

void FreeRetired(TaskControllerBase* controller) {
    while (TaskNode* node = controller->retired) {
        // Unlinked before it is freed, and the list is read afresh each pass, so a node retired by
        // a destructor meanwhile is freed too.
        controller->retired = node->retiredNext;
        FreeNode(node);
    }
}

// Ends the top-level task when it has ended: its chain goes with it.
void DropHeadIfEnded(TaskControllerBase* controller) {
    TaskNode* head = controller->head;
    if (head == nullptr || head->endRan == 0) return;
    // Cleared before the release, so callbacks run by it find no current task and cannot release
    // the same head again.
    controller->head = nullptr;
    TaskControllerBase::Release(head);
}

}  // namespace

int64_t TaskControllerBase::LiveNodeCount() {
    return g_liveNodes.load(std::memory_order_relaxed);
}

void* TaskControllerBase::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void TaskControllerBase::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

TaskControllerBase::~TaskControllerBase() {
    Clear(this);
    // Takes whatever is still on the retired list after Clear, which frees its nodes itself only
    // when it leaves at depth 0.
    FreeRetired(this);
}

TaskControllerBase* TaskControllerBase::Construct(void* block) {
    return new (block) TaskControllerBase;
}

bool TaskControllerBase::SetParameter(uint64_t /*id*/, const TypedValue* /*argument*/, uint64_t /*extra*/) {
    return false;
}

void TaskControllerBase::EnterOperation(TaskControllerBase* controller) {
    if (controller != nullptr) ++controller->depth;
}

// Example: a node's Update that calls Push runs at depth 1, Push makes it 2 and Release 3. The
// replaced node is retired there but freed only when the controller's Update returns to 0, after
// the node's own code has finished.
void TaskControllerBase::LeaveOperation(TaskControllerBase* controller) {
    if (controller == nullptr) return;
    if (--controller->depth == 0) FreeRetired(controller);
}

TaskNode* TaskControllerBase::MakeNode(TaskControllerBase* controller, uint64_t typeId, const void* params,
                                       const EntityHandle& owner) {
    const TaskTypeDescriptor* descriptor = TaskTypeRegistry::Find(typeId);
    if (descriptor == nullptr || descriptor->factory == nullptr) return nullptr;
    // A type without a record runs on its defaults whatever it is handed.
    TaskNode* node = descriptor->factory(descriptor->paramsSize != 0 ? params : nullptr, nullptr);
    if (node == nullptr) return nullptr;
    g_liveNodes.fetch_add(1, std::memory_order_relaxed);
    node->controller = controller;
    node->owner = owner;
    if (controller != nullptr) ++controller->liveNodes;
    return node;
}

void TaskControllerBase::StartNode(TaskNode* node) {
    TaskControllerBase* controller = node->controller;
    EnterOperation(controller);
    node->status = kTaskRunning;
    node->startTime = TaskNode::Now(node);
    if (node->descriptor != nullptr) node->descriptor->started.fetch_add(1, std::memory_order_relaxed);
    node->OnStart();
    // OnStart may already have finished the task; OnEnd then runs here, but releasing the node is
    // left to whoever holds it.
    if (TaskNode::HasEnded(node)) EndNode(node);
    LeaveOperation(controller);
}

void TaskControllerBase::EndNode(TaskNode* node) {
    if (node->endRan != 0) return;
    // Set before OnEnd, so an end requested from inside that callback returns at once instead of
    // running it again.
    node->endRan = 1;
    if (const TaskTypeDescriptor* descriptor = node->descriptor) {
        descriptor->ended.fetch_add(1, std::memory_order_relaxed);
        descriptor->lastStatus.store(TaskNode::GetStatus(node), std::memory_order_relaxed);
        descriptor->lastResult.store(node->resultId, std::memory_order_relaxed);
    }
    TaskControllerBase* controller = node->controller;
    EnterOperation(controller);
    node->OnEnd();
    LeaveOperation(controller);
}

void TaskControllerBase::Release(TaskNode* node) {
    TaskControllerBase* controller = node->controller;
    EnterOperation(controller);
    EndNode(node);
    // An override that skipped the base OnEnd still leaves no sub-task behind.
    if (node->subTask != nullptr) TaskNode::EndSubTask(node);
    // Must be linked before LeaveOperation, which may free it at once; the node is not touched
    // after that. Without a controller there is no list, so it is freed directly at the end.
    if (controller != nullptr) {
        node->retiredNext = controller->retired;
        controller->retired = node;
    }
    LeaveOperation(controller);
    if (controller == nullptr) FreeNode(node);
}

bool TaskControllerBase::Push(TaskControllerBase* controller, int32_t mode, uint64_t typeId,
                              const void* params, size_t paramsSize, std::source_location /*loc*/) {
    const TaskTypeDescriptor* descriptor = TaskTypeRegistry::Find(typeId);
    if (descriptor == nullptr || descriptor->factory == nullptr) return false;
    // A record of another size than the type's would be read past its end.
    if (params != nullptr && paramsSize != descriptor->paramsSize) return false;
    // Null with size 0 is accepted for a type that has a record too; the factory is then handed
    // null.
    if (params == nullptr && paramsSize != 0) return false;
    // Made before the old task is released, so a failed factory leaves that task running, and
    // params may still point into memory the old task owns.
    TaskNode* node = MakeNode(controller, typeId, params, controller->owner);
    if (node == nullptr) return false;
    node->mode = mode;
    EnterOperation(controller);
    if (TaskNode* previous = controller->head) {
        controller->head = nullptr;
        Release(previous);
    }
    controller->head = node;
    StartNode(node);
    // A task that ended in OnStart is released here, so head may be null although the push returns
    // true.
    DropHeadIfEnded(controller);
    LeaveOperation(controller);
    return true;
}

void TaskControllerBase::Clear(TaskControllerBase* controller) {
    TaskNode* head = controller->head;
    if (head == nullptr) return;
    controller->head = nullptr;
    Release(head);
}

void TaskControllerBase::Update(TaskControllerBase* controller) {
    EnterOperation(controller);
    // subTask is read after the node's update, so a sub-task started by that update gets its first
    // tick in the same pass.
    for (TaskNode* node = controller->head; node != nullptr && node->endRan == 0; node = node->subTask) {
        if (TaskNode::GetStatus(node) == kTaskRunning) node->Update();
        // A node ended by its own update (or earlier, by a message) is torn down now; an
        // ended sub-task waits for its parent to end it.
        if (TaskNode::HasEnded(node)) EndNode(node);
        // Nothing below an ended node is ticked. If it is the head, its release follows; if not,
        // it stays linked until its parent ends it.
        if (node->endRan != 0) break;
    }
    DropHeadIfEnded(controller);
    LeaveOperation(controller);
}

void TaskControllerBase::SecondFrameStep(TaskControllerBase* controller) {
    TaskNode* head = controller->head;
    if (head == nullptr) return;
    EnterOperation(controller);
    // Looks at the head alone and ticks nothing; a sub-task that has finished is left for the next
    // Update.
    if (head->endRan == 0 && TaskNode::HasEnded(head)) EndNode(head);
    DropHeadIfEnded(controller);
    LeaveOperation(controller);
}

void TaskControllerBase::DeliverMessage(TaskControllerBase* controller, NamedMessage* message) {
    TaskNode* head = controller->head;
    if (head == nullptr || head->endRan != 0) return;
    // OnMessage may push or clear, so the bracket keeps head's memory until the callback has
    // returned.
    EnterOperation(controller);
    head->OnMessage(message);
    LeaveOperation(controller);
}

void TaskControllerBase::Relocate(TaskControllerBase* controller, ptrdiff_t delta, const void* low,
                                  const void* high) {
    // Follows the live chain only; nodes on the retired list are not visited.
    for (TaskNode* node = controller->head; node != nullptr; node = node->subTask)
        node->Relocate(delta, low, high);
}
