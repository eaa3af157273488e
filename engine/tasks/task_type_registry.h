#pragma once

// Task types: one static descriptor per type, registered under its 64-bit type id with its
// parent, its factory and its node and parameter sizes. The descriptor's class record holds
// the type's class bit and the bits of the type and all its ancestors, so a type test is one
// bit test.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"

class TaskNode;

// The engine's TaskNode itself, the root every task type descends from.
constexpr uint64_t kTaskNodeTypeId = 0x2b7b60f4801a54b9;

// (params record or null, memory or null) -> a constructed node, or null when memory ran
// out. With memory the node is built there; otherwise the factory allocates the node size
// from the current heap, zero-filled.
using TaskFactory = TaskNode* (*)(const void* params, void* memory);

// Constant-initialised, so a static initialiser of any translation unit may register it.
struct TaskTypeDescriptor {
    ClassDescriptor classDescriptor;  // first: the registry's record of the type
    const char* name;
    TaskFactory factory;  // null for an abstract type
    uint32_t nodeSize;
    uint32_t paramsSize;  // 0: the type takes no record
    // Nodes of exactly this type the task controllers started and ended in this run.
    mutable std::atomic<uint64_t> started;
    mutable std::atomic<uint64_t> ended;
    // How the last of them ended: its status word (1 when ended while it still ran) and its
    // result id (0 unless it finished with one).
    mutable std::atomic<uint32_t> lastStatus;
    mutable std::atomic<uint64_t> lastResult;

    uint64_t TypeId() const { return classDescriptor.typeHash; }
    const TypeRecord* Record() const { return &classDescriptor.record; }
};

namespace TaskTypeRegistry {

// From a static initialiser: registers the type and undoes the registration at exit. A type
// id registered twice is a failed check.
void Register(TaskTypeDescriptor* descriptor, const char* name, uint64_t typeId, TaskFactory factory,
              uint32_t nodeSize, uint32_t paramsSize, uint64_t parentTypeId);
// The task type of that id with its class record built, or null (also for a class of that id
// that is no task type).
const TaskTypeDescriptor* Find(uint64_t typeId);
// The descriptor with its class record built.
const TaskTypeDescriptor* Built(const TaskTypeDescriptor* descriptor);
// The engine's root descriptor.
const TaskTypeDescriptor* Root();
// Visits every registered type in registration order.
void ForEach(void (*visit)(const TaskTypeDescriptor* descriptor, void* context), void* context);
// Sets every type's started and ended counts and last ending back to 0, for a test that
// starts clean.
void ResetCounts();

}  // namespace TaskTypeRegistry

namespace TypeInfo {
// True when the type `descriptor` describes is the type `typeId` or derives from it.
bool IsKindOf(const TaskTypeDescriptor* descriptor, uint64_t typeId);
}  // namespace TypeInfo
