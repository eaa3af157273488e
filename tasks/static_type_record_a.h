#pragma once

// The diagnostic task class that the goal point and the task state look for on a character's
// task chain.

struct TaskTypeDescriptor;

// The class's type record; null while no diagnostic task class is registered, so no node is
// of it.
const TaskTypeDescriptor* StaticTypeRecordA();
