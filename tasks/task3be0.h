#pragma once

// The tracked-target task: ties a task to the entity the character's event memory tracks.
// Each tick it checks that a tracked knowledge record with a subject is still there and keeps
// the character's collision body linked to that subject; the fighting tasks derive from it.
// Run by itself it does nothing else and never completes.

#include <cstdint>

#include "tasks/state_task.h"

class Character;
class KnowledgeEntryBase;
class MovementTask;
class MoveToTask;
class Task78BB;
class Task8888;

struct Task3BE0Params {
    static constexpr uint64_t kTypeId = 0x3be0829353f7fe3b;
    uint64_t type = kTypeId;
};

// Stores a type into the first field of any task record.
struct TaskParams {
    static void SetType(void* record, uint64_t type);
};

class Task3BE0 : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task3BE0Params::kTypeId;
    static constexpr uint64_t kNoTrackedRecord = 0xbe846cbda0c82852;
    static constexpr uint64_t kNoSubject = 0x8ce446401e5a5d3f;

    explicit Task3BE0(const Task3BE0Params* record) : Task3BE0(kTypeId) { (void)record; }
    explicit Task3BE0(uint64_t typeId) : StateTask(typeId) {}
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    // Never starts the runner: a derived type that has states starts it itself.
    void OnStart() override;
    void OnEnd() override;
    void Update() override;

    // The tracked-target step: it may finish the node (see HasFinished).
    void TrackTarget();
    Character* OwnerCharacter() const;
    // The node ended by Finish (status 2).
    bool HasFinished() const { return TaskNode::GetStatus(this) == kTaskFinished; }
};

// The node's current sub-task when it is of that type (or derives from it), else null; the
// sub-task's status is not looked at.
MovementTask* GetSubTaskIfMovement(const TaskNode* node);
Task78BB* GetSubTaskIfSteer(const TaskNode* node);
MoveToTask* GetSubTaskIfMoveTo(const TaskNode* node);
Task8888* GetSubTaskIfItemAction(const TaskNode* node);
// The node's current sub-task when it is of the type and has not ended, else null.
TaskNode* GetRunningSubTask(const TaskNode* node, const TaskTypeDescriptor* type);
