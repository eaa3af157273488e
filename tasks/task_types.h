#pragma once

// The task types whose own code comes with later work: each is registered now, without a
// factory, so its class bit exists for type tests and pushing it answers false. Each class
// here is replaced by the full task class when its code is written. The types behaviour
// modules hand to characters already run in their least form (tasks/held_tasks.h).

#include <cstdint>

#include "engine/tasks/task_type_registry.h"
#include "tasks/component_command_tasks.h"
#include "tasks/held_tasks.h"
#include "tasks/link_tasks.h"
#include "tasks/task3be0.h"
#include "tasks/task9bed.h"
#include "tasks/taskaeaa.h"
#include "tasks/taskfbc9.h"
class Task5230 {
public:
    static constexpr uint64_t kTypeId = 0x5230bfecd8a0e84b;
    static const TaskTypeDescriptor* StaticType();
};
class TaskECC2 {
public:
    static constexpr uint64_t kTypeId = 0xecc2d5fd9e6cf63c;
    static const TaskTypeDescriptor* StaticType();
};
class Task51FA {
public:
    static constexpr uint64_t kTypeId = 0x51faf47de841adef;
    static const TaskTypeDescriptor* StaticType();
};
// The opportunity task's record: its two values, a float, four bytes, whether it names a point,
// the entity or the point, a second float and a flag byte.
struct Task51FAParams {
    uint64_t type = Task51FA::kTypeId;
    uint64_t values[2] = {};
    float value = 0.0f;
    uint8_t bytes[4] = {};
    uint8_t pointMode = 0;
    EntityHandle entity;
    float secondValue = 0.0f;
    uint8_t flag = 0;
    Vec4 point{};
    static Task51FAParams* Init(Task51FAParams* params) {
        *params = Task51FAParams{};
        return params;
    }
    // Copies a tracker's target spec, field by field.
    template <typename Spec>
    static void FromSpec(Task51FAParams* params, const Spec& spec) {
        params->values[0] = spec.values[0];
        params->values[1] = spec.values[1];
        params->value = spec.value;
        for (int32_t i = 0; i < 4; ++i) params->bytes[i] = spec.bytes[i];
        params->pointMode = spec.pointMode;
        params->entity = spec.entity;
        params->secondValue = spec.secondValue;
        params->flag = spec.flag;
        params->point = spec.point;
    }
};
class Task612E {
public:
    static constexpr uint64_t kTypeId = 0x612e04e473137246;
    static const TaskTypeDescriptor* StaticType();
};
// Its record holds the type and nothing else.
struct Task612EParams {
    uint64_t type = Task612E::kTypeId;
    static Task612EParams* Init(Task612EParams* params) {
        params->type = Task612E::kTypeId;
        return params;
    }
};
class Task934B {
public:
    static constexpr uint64_t kTypeId = 0x934b13132ef31d07;
    static const TaskTypeDescriptor* StaticType();
};
class TaskF4A6 {
public:
    static constexpr uint64_t kTypeId = 0xf4a6168e075e82ab;
    static const TaskTypeDescriptor* StaticType();
};
// The point task's record: its flag byte (bit 1 set, bit 2 clear, bit 3 the point-task flag)
// and the controller it requests.
struct TaskF4A6Params {
    static constexpr uint64_t kController = 0x23dfcc0b7c7bb7dd;
    uint64_t type = TaskF4A6::kTypeId;
    uint8_t flags = 0x02;
    uint64_t controllerType = kController;
    static TaskF4A6Params* Init(TaskF4A6Params* params, uint8_t pointTaskFlag) {
        *params = TaskF4A6Params{};
        if (pointTaskFlag != 0) params->flags |= 0x08;
        return params;
    }
};
