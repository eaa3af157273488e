#pragma once

// The move-and-act task: a move-to walk that runs its item action as a sub-task while the
// character's action gate holds, starting it again whenever it ended with a result.

#include <cstdint>

#include "tasks/move_to_task.h"
#include "tasks/task8888.h"

struct Task69B1Params {
    static constexpr uint64_t kTypeId = 0x69b1b89781fdbb98;
    static constexpr uint64_t kMoveController = 0x23dfcc0b7c7bb7dd;
    uint64_t type = kTypeId;
    MoveToTaskParams move;
    Task8888Params action;
    static Task69B1Params* Init(Task69B1Params* params);
};

class Task69B1 : public MoveToTask {
public:
    static constexpr uint64_t kTypeId = Task69B1Params::kTypeId;
    // What the walk puts in the character's slot pointer 1 while it runs.
    static constexpr uint64_t kSlotPointerValue = 0x304773230376db05;
    static constexpr int32_t kControllerSlot = 3;

    explicit Task69B1(const Task69B1Params* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void OnEnd() override;
    void SetActionFlag(uint8_t value) { actionFlag = value; }
    void PushAction();

    Task8888Params action;
    uint8_t actionFlag = 0;  // whether the running action is enabled
};
