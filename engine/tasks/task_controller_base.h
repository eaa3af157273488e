#pragma once

// The engine's task-node base and the base of a character's task controller: the controller
// holds the chain of running task nodes and takes named parameters.

#include <cstddef>
#include <cstdint>

#include "engine/core/object_base.h"

struct TypeRecord;
struct TypedValue;

// A running task: its class's TypeRecord, the next node, and a flag word whose low two bits
// say running (0 or 1), finished (2) or finished with success (3).
class TaskNode : public ObjectBase {
public:
    const TypeRecord* typeRecord = nullptr;
    TaskNode* next = nullptr;
    uint32_t flags = 0;
};

class TaskControllerBase : public ObjectBase {
public:
    // Controllers live in the current heap.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // Builds the base in a zero-filled block.
    static TaskControllerBase* Construct(void* block);
    // A parameter the controller does not know: false.
    virtual bool SetParameter(uint64_t id, const TypedValue* argument, uint64_t extra);

    TaskNode* head = nullptr;  // the first running task, or null
};
