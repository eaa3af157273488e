#pragma once

// The task types whose own code comes with later work: each is registered now, without a
// factory, so its class bit exists for type tests and pushing it answers false. Each class
// here is replaced by the full task class when its code is written. The types behaviour
// modules hand to characters already run in their least form (tasks/held_tasks.h).

#include <cstdint>

#include "engine/tasks/task_type_registry.h"
#include "tasks/held_tasks.h"
#include "tasks/link_tasks.h"
#include "tasks/task51fa.h"
#include "tasks/taskf4a6.h"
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
class Task9BED {
public:
    static constexpr uint64_t kTypeId = 0x9bede3446acba540;
    static const TaskTypeDescriptor* StaticType();
};
// The probe task's record: where the probe is aimed, and whether a variant-A character's
// linked target follows it.
struct Task9BEDParams {
    uint64_t type = Task9BED::kTypeId;
    LocationRef location;
    uint8_t updateLinkedTarget = 1;
    static Task9BEDParams* Init(Task9BEDParams* params) {
        *params = Task9BEDParams{};
        return params;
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
class TaskA268 {
public:
    static constexpr uint64_t kTypeId = 0xa2683f0f5ca9f585;
    static const TaskTypeDescriptor* StaticType();
};
class TaskFCA3 {
public:
    static constexpr uint64_t kTypeId = 0xfca313a668f0dc1a;
    static const TaskTypeDescriptor* StaticType();
};
class TaskE9D1 {
public:
    static constexpr uint64_t kTypeId = 0xe9d1d197b73cbccd;
    static const TaskTypeDescriptor* StaticType();
};
class Task3BE0 {
public:
    static constexpr uint64_t kTypeId = 0x3be0829353f7fe3b;
    static const TaskTypeDescriptor* StaticType();
};
class TaskAEAA {
public:
    static constexpr uint64_t kTypeId = 0x0aeaa4faab9858e9;
    static const TaskTypeDescriptor* StaticType();
};
class TaskFBC9 {
public:
    static constexpr uint64_t kTypeId = 0xfbc904dce932950a;
    static const TaskTypeDescriptor* StaticType();
};
