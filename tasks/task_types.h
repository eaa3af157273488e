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
#include "tasks/task51fa.h"
#include "tasks/task612e.h"
#include "tasks/task934b.h"
#include "tasks/task9bed.h"
#include "tasks/taskaeaa.h"
#include "tasks/taskecc2.h"
#include "tasks/taskf4a6.h"
#include "tasks/taskfbc9.h"
class Task5230 {
public:
    static constexpr uint64_t kTypeId = 0x5230bfecd8a0e84b;
    static const TaskTypeDescriptor* StaticType();
};
