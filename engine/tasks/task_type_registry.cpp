#include "engine/tasks/task_type_registry.h"

#include <cstdlib>

namespace {

TaskTypeDescriptor g_root{};

void RegisterRoot() {
    static const bool registered = [] {
        TypeRegistry::Register(&g_root.classDescriptor, "TaskNode", kTaskNodeTypeId, nullptr, 0, 0);
        g_root.name = "TaskNode";
        std::atexit([] { g_root.classDescriptor.Destroy(); });
        return true;
    }();
    (void)registered;
}

// Registrations are undone at exit in reverse order, so no descriptor outlives its unit.
constexpr int32_t kMaxTaskTypes = 256;
TaskTypeDescriptor* g_registered[kMaxTaskTypes];
int32_t g_registeredCount = 0;

void UnregisterAll() {
    while (g_registeredCount > 0) g_registered[--g_registeredCount]->classDescriptor.Destroy();
}

// Registration runs from static initialisers on one thread, before any job starts.
void RegisterExitCleanUp(TaskTypeDescriptor* descriptor) {
    if (g_registeredCount == 0) std::atexit(UnregisterAll);
    if (g_registeredCount < kMaxTaskTypes) g_registered[g_registeredCount++] = descriptor;
}

}  // namespace

namespace TaskTypeRegistry {

void Register(TaskTypeDescriptor* descriptor, const char* name, uint64_t typeId, TaskFactory factory,
              uint32_t nodeSize, uint32_t paramsSize, uint64_t parentTypeId) {
    RegisterRoot();
    descriptor->name = name;
    descriptor->factory = factory;
    descriptor->nodeSize = nodeSize;
    descriptor->paramsSize = paramsSize;
    // No class factory: tasks are made through their own factory by the task controller.
    TypeRegistry::Register(&descriptor->classDescriptor, name, typeId, nullptr, nodeSize, parentTypeId);
    RegisterExitCleanUp(descriptor);
}

const TaskTypeDescriptor* Find(uint64_t typeId) {
    RegisterRoot();
    ClassDescriptor* found = TypeRegistry::Find(typeId);
    if (found == nullptr || !IsOfClass(&found->record, &g_root.classDescriptor)) return nullptr;
    // Every class that descends from the task root was registered through Register above.
    return reinterpret_cast<const TaskTypeDescriptor*>(found);
}

const TaskTypeDescriptor* Built(const TaskTypeDescriptor* descriptor) {
    TypeRegistry::Build();
    return descriptor;
}

const TaskTypeDescriptor* Root() {
    RegisterRoot();
    return Built(&g_root);
}

void ForEach(void (*visit)(const TaskTypeDescriptor* descriptor, void* context), void* context) {
    for (int32_t i = 0; i < g_registeredCount; ++i) visit(g_registered[i], context);
}

void ResetCounts() {
    for (int32_t i = 0; i < g_registeredCount; ++i) {
        g_registered[i]->started.store(0, std::memory_order_relaxed);
        g_registered[i]->ended.store(0, std::memory_order_relaxed);
        g_registered[i]->lastStatus.store(0, std::memory_order_relaxed);
        g_registered[i]->lastResult.store(0, std::memory_order_relaxed);
    }
}

}  // namespace TaskTypeRegistry

namespace TypeInfo {

bool IsKindOf(const TaskTypeDescriptor* descriptor, uint64_t typeId) {
    if (descriptor == nullptr) return false;
    const TaskTypeDescriptor* wanted = TaskTypeRegistry::Find(typeId);
    return wanted != nullptr && IsOfClass(descriptor->Record(), &wanted->classDescriptor);
}

}  // namespace TypeInfo
