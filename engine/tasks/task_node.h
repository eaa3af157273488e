#pragma once

// The engine's task node: what every task type derives from and what the task controller
// runs. A node starts, is updated each tick, may run one sub-task at a time, and ends once:
// Finish and Complete only set its status, and the controller runs OnEnd and frees the node
// after the operation that ended it returns.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/game_time.h"
#include "engine/core/object_base.h"
#include "engine/memory/memory.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"

struct TaskTypeDescriptor;
class TaskControllerBase;

// The low two bits of TaskNode::status.
constexpr uint32_t kTaskStatusMask = 3;
constexpr uint32_t kTaskRunning = 1;
constexpr uint32_t kTaskFinished = 2;   // ended by Finish, with a result id
constexpr uint32_t kTaskCompleted = 3;  // ended by Complete

class TaskNode : public ObjectBase {
public:
    // Every node constructor starts with Construct(this, its type id) and every destructor
    // ends with Destroy(this); the controller frees the memory.
    static void Construct(TaskNode* node, uint64_t typeId);
    static void Destroy(TaskNode* node);

    // Overrides call these base steps first. The base OnEnd ends the sub-task.
    virtual void OnStart();
    virtual void OnEnd();
    virtual void Update() {}
    virtual void OnMessage(NamedMessage* message) { (void)message; }
    virtual bool OnResume();
    // After the owner's memory moved: pointers inside [low, high) move by delta.
    virtual void Relocate(ptrdiff_t delta, const void* low, const void* high);

    // Makes and starts a sub-task from the record (copied before the call returns); it
    // becomes the current sub-task, replacing (and ending) the one before. False, starting
    // nothing, for an unregistered or abstract type or a failed factory.
    static bool PushSubTask(TaskNode* node, uint64_t typeId, const void* params);
    // Ends the current sub-task (OnEnd when it has not ended yet) and releases it.
    static void EndSubTask(TaskNode* node);
    // Hands a message to the node's OnMessage; out receives its result.
    static TypedValue* SendMessage(TaskNode* node, TypedValue* out, uint64_t message,
                                   const TypedValue& a1 = EmptyTypedValue(),
                                   const TypedValue& a2 = EmptyTypedValue(),
                                   const TypedValue& a3 = EmptyTypedValue(),
                                   const TypedValue& a4 = EmptyTypedValue());

    // Status 2 with the result, or 3; a node that already ended keeps its first ending.
    static void Finish(TaskNode* node, uint64_t result);
    static void Complete(TaskNode* node);

    // The owner's clock, else the engine's; never null.
    static const EntityClock* GetClock(const TaskNode* node);
    static GameTime Now(const TaskNode* node) { return GetClock(node)->now; }
    // The owner entity, marked touched; null once it is gone.
    static WorldEntity* ResolveOwner(const TaskNode* node) { return node->owner.ResolveAndTouch(); }

    // True when the node is of the type `descriptor` describes or derives from it.
    static bool IsOfType(const TaskNode* node, const TaskTypeDescriptor* descriptor);
    static uint32_t GetStatus(const TaskNode* node) { return node->status & kTaskStatusMask; }
    // Status 2 or 3: waiting callers treat both alike.
    static bool HasEnded(const TaskNode* node) { return GetStatus(node) >= kTaskFinished; }
    // The boolean option every node has; what it switches is the task type's own.
    static void SetOptionFlag(TaskNode* node, bool on) { node->optionFlag = on ? 1 : 0; }
    static bool GetOptionFlag(const TaskNode* node) { return node->optionFlag != 0; }

    // Diagnostics only.
    static void LogV(const TaskNode* node, const char* format, va_list arguments);
    static void SetStatusText(TaskNode* node, const char* text);
    static void SetStatusTextF(TaskNode* node, const char* text, const char* format, const char* argument);

    uint32_t status = 0;  // 0 until started, then the values above
    uint64_t resultId = 0;
    const TaskTypeDescriptor* descriptor = nullptr;
    ObjectBase* handler = nullptr;  // attached handler object, not owned
    TaskNode* subTask = nullptr;    // the next node of the running chain
    GameTime startTime = 0;
    EntityHandle owner;

    // The controller's bookkeeping.
    TaskControllerBase* controller = nullptr;
    TaskNode* parent = nullptr;
    TaskNode* retiredNext = nullptr;
    int32_t mode = 0;
    uint8_t endRan = 0;  // OnEnd ran
    uint8_t optionFlag = 0;
    uint32_t allocatedSize = 0;  // the factory's block, freed by the controller; 0 when given memory
    char statusText[64] = {};
};

// The shared factory of task type T: T built from the record (or its defaults) in the given
// memory, or in a zero-filled block of the current heap.
template <typename T, typename Params>
TaskNode* CreateTaskNode(const void* params, void* memory) {
    const Params* record = static_cast<const Params*>(params);
    if (memory != nullptr) return new (memory) T(record);
    void* block = MemAlloc(sizeof(T));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    T* node = new (block) T(record);
    node->allocatedSize = sizeof(T);
    return node;
}
