#pragma once

// The stop task: stops the character's movement and completes once the character has come to
// rest (no scripted stance, no current target). It takes no record.

#include <cstdint>

#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"

class Task1D63 : public TaskNode {
public:
    static constexpr uint64_t kTypeId = 0x1d63d2d7cbfa26b8;
    static constexpr float kStopBlend = 0.2f;

    explicit Task1D63(const void*) { TaskNode::Construct(this, kTypeId); }
    ~Task1D63() override { TaskNode::Destroy(this); }
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
};
