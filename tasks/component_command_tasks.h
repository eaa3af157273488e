#pragma once

// Two small root tasks: one hands a command to the character's slot-12 or slot-10 component
// and completes when the component reports it done; the other walks the character to the
// spot its slot-23 component picks and holds it while the character still knows the entity
// it keeps in view, ending with a result that says how it ended.

#include <cstdint>

#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"

struct TaskFCA3Params {
    static constexpr uint64_t kTypeId = 0xfca313a668f0dc1a;
    uint64_t type = kTypeId;
    int32_t command = 0;  // 0..6
    static TaskFCA3Params* Init(TaskFCA3Params* params, int32_t command);
};

struct TaskE9D1Params {
    static constexpr uint64_t kTypeId = 0xe9d1d197b73cbccd;
    uint64_t type = kTypeId;
    static TaskE9D1Params* Init(TaskE9D1Params* params);
};

class TaskFCA3 : public TaskNode {
public:
    static constexpr uint64_t kTypeId = TaskFCA3Params::kTypeId;
    static constexpr uint64_t kExcluded = 0xde2b0532b753daa0;
    static constexpr uint64_t kBlocked = 0x9a907b978a24ebd6;
    static constexpr uint64_t kRefused = 0x8d9f94b709f79705;
    // The current target's mode under which commands 1 and 2 apply.
    static constexpr int32_t kTargetMode = 4;

    explicit TaskFCA3(const TaskFCA3Params* record);
    ~TaskFCA3() override { TaskNode::Destroy(this); }
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;

    // Commands 1, 2 and 5 go to the slot-10 component, the others to slot 12.
    static bool UsesSlot10(int32_t command) { return command == 1 || command == 2 || command == 5; }

    TaskFCA3Params params;
};

class TaskE9D1 : public TaskNode {
public:
    static constexpr uint64_t kTypeId = TaskE9D1Params::kTypeId;
    static constexpr uint64_t kViewTargetGone = 0x8ce446401e5a5d3f;
    static constexpr uint64_t kNotKnown = 0xbe846cbda0c82852;
    static constexpr uint64_t kNoSpotComponent = 0xbab964f2fed8f210;
    static constexpr uint64_t kSpotLost = 0x26015f2175f5c3e3;
    static constexpr uint64_t kWalkEnded = 0x67e176ca41d3c1ef;
    static constexpr float SpotFloatC = 0.5f;

    explicit TaskE9D1(const TaskE9D1Params* record = nullptr);
    ~TaskE9D1() override { TaskNode::Destroy(this); }
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void Update() override;
};
