#pragma once

// The move-with-interaction task: walks with a move-to sub-task and, when the character's
// active request names an object with an interaction point beside it, breaks off the walk to
// go along with that object (a follow-object sub-task), then walks on. It completes when the
// walk completes.

#include <cstddef>
#include <cstdint>

#include "tasks/move_to_task.h"
#include "tasks/state_task.h"

class Character;

struct Task8176Params {
    static constexpr uint64_t kTypeId = 0x817687b50736b2fe;
    uint64_t type = kTypeId;
    MoveToTaskParams move;
    static Task8176Params* Init(Task8176Params* params);
};

class Task8176 : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task8176Params::kTypeId;
    // The walk is missing, of another type or ended with a result.
    static constexpr uint64_t kWalkFailed = 0xa1115a5505de89e9;
    // The controller slot 2 holds while the character goes along with the object.
    static constexpr uint64_t kInteractController = 0x176112caa3b9e8c;
    static constexpr int32_t kControllerSlot = 2;
    // The interaction points looked for beside the requested object, and how near they lie.
    static constexpr uint8_t kPointKind = 74;
    static constexpr float kPointReach = 2.0f;
    // The motion mode the character takes while the task runs.
    static constexpr int32_t kMotionMode = 5;

    explicit Task8176(const Task8176Params* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    size_t GetStateBlockSize() const override;
    void EnterWalkState();
    void EnterInteractState();

    Character* OwnerCharacter() const;

    Task8176Params params;
    int32_t interactionObject = -1;  // an object id; -1: none
};
