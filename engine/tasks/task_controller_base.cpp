#include "engine/tasks/task_controller_base.h"

#include <new>

#include "engine/memory/memory.h"

void* TaskControllerBase::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void TaskControllerBase::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

TaskControllerBase* TaskControllerBase::Construct(void* block) {
    return new (block) TaskControllerBase;
}

bool TaskControllerBase::SetParameter(uint64_t /*id*/, const TypedValue* /*argument*/, uint64_t /*extra*/) {
    return false;
}
