#include "behaviour/behaviour_module_table.h"

#include <new>

#include "behaviour/behaviour_module.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"

BehaviourModuleTable::~BehaviourModuleTable() {
    for (BehaviourModule*& module : modules) {
        delete module;
        module = nullptr;
    }
}

void* BehaviourModuleTable::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void BehaviourModuleTable::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

BehaviourModule* BehaviourModuleTable::GetModule(const BehaviourModuleTable* table, int32_t index) {
    if (table == nullptr || index < 0 || index >= kSlotCount) return nullptr;
    return table->modules[index];
}

void BehaviourModuleTable::SetModule(BehaviourModuleTable* table, int32_t index, BehaviourModule* module) {
    Check(index >= 0 && index < kSlotCount, "index < kSlotCount", "a module slot outside the table");
    if (table->modules[index] != module) delete table->modules[index];
    table->modules[index] = module;
    if (module != nullptr) module->index = static_cast<int16_t>(index);
}
