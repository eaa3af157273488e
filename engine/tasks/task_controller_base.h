#pragma once

// The base of a character's task controller: the running chain of task nodes (the top-level
// task, its sub-task, that one's sub-task ...) and the operations that start, tick, message
// and end them. A push replaces the current top-level task whatever its mode; a node ended
// inside one of its own operations is torn down once that operation has returned.

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/core/object_base.h"
#include "engine/world/entity.h"

class TaskNode;
struct TypedValue;
struct NamedMessage;

class TaskControllerBase : public ObjectBase {
public:
    // Ends and frees every node.
    ~TaskControllerBase() override;

    // Controllers live in the current heap.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // Builds the base in a zero-filled block.
    static TaskControllerBase* Construct(void* block);
    // A parameter the controller does not know: false.
    virtual bool SetParameter(uint64_t id, const TypedValue* argument, uint64_t extra);

    // Mode 0 (developer), 1 or 2 (the callers' ranks; every push replaces the current task).
    // The record is copied before the call returns. False, starting nothing, for an
    // unregistered or abstract type, a record whose size is not the type's, or a failed
    // factory. A task that ends inside its OnStart was still taken.
    static bool Push(TaskControllerBase* controller, int32_t mode, uint64_t typeId, const void* params,
                     size_t paramsSize, std::source_location loc = std::source_location::current());
    // The current top-level task, or null.
    static TaskNode* GetCurrentState(const TaskControllerBase* controller) { return controller->head; }
    // Ends every task.
    static void Clear(TaskControllerBase* controller);
    // Cancels the running task: the top-level task and its chain end and go, so the
    // controller answers no current task afterwards.
    static void CancelCurrent(TaskControllerBase* controller) { Clear(controller); }
    // One tick: each running node of the chain, top first, then the ending of what ended.
    static void Update(TaskControllerBase* controller);
    // The owner's late update runs these once a frame: the first ticks the chain (Update);
    // the second, after the owner's module selection, ends the top-level task when it has
    // finished since, so nothing finished waits a frame to go.
    static void FirstFrameStep(TaskControllerBase* controller) { Update(controller); }
    static void SecondFrameStep(TaskControllerBase* controller);
    // The current top-level task's OnMessage; nothing without one.
    static void DeliverMessage(TaskControllerBase* controller, NamedMessage* message);
    // After the owner's memory moved: every node of the chain.
    static void Relocate(TaskControllerBase* controller, ptrdiff_t delta, const void* low, const void* high);

    // ---- the node operations' side, for TaskNode ----
    // Runs the node's OnEnd once.
    static void EndNode(TaskNode* node);
    // Ends the node's chain below it and the node, then frees it now or, inside a node
    // operation, once that operation has returned.
    static void Release(TaskNode* node);
    // Makes a node of the type from the record and fills the controller's fields; null, with
    // nothing made, when it cannot.
    static TaskNode* MakeNode(TaskControllerBase* controller, uint64_t typeId, const void* params,
                              const EntityHandle& owner);
    // Status 1, start time, OnStart; an ending inside OnStart runs OnEnd at once.
    static void StartNode(TaskNode* node);
    // Brackets a node operation: nodes released meanwhile are freed at the outermost exit.
    static void EnterOperation(TaskControllerBase* controller);
    static void LeaveOperation(TaskControllerBase* controller);

    EntityHandle owner;        // the character whose tasks these are
    TaskNode* head = nullptr;  // the current top-level task, or null
    TaskNode* retired = nullptr;
    int32_t depth = 0;
    uint32_t liveNodes = 0;  // this controller's nodes made and not yet freed

    // Task nodes made by any controller and not yet freed, for the shutdown check.
    static int64_t LiveNodeCount();
};
