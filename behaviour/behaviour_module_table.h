#pragma once

// A character's 63 behaviour-module slots; a slot stays empty when the character's type does
// not list its index. The table owns its modules.

#include <cstddef>
#include <cstdint>

class BehaviourModule;

class BehaviourModuleTable {
public:
    static constexpr int32_t kSlotCount = 63;

    BehaviourModuleTable() = default;
    virtual ~BehaviourModuleTable();
    BehaviourModuleTable(const BehaviourModuleTable&) = delete;
    BehaviourModuleTable& operator=(const BehaviourModuleTable&) = delete;

    // Tables live in the current heap.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // The module in slot index when index < 63, else null.
    static BehaviourModule* GetModule(const BehaviourModuleTable* table, int32_t index);
    // Stores the module (owned from now on) and gives it its index; a slot outside the table is
    // a failed check.
    static void SetModule(BehaviourModuleTable* table, int32_t index, BehaviourModule* module);

    BehaviourModule* modules[kSlotCount] = {};
};
