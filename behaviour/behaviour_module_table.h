#pragma once

// A character's 63 behaviour-module slots, one per behaviour kind; a slot stays empty when the
// character's type does not list its kind. The table owns its modules.

#include <cstddef>
#include <cstdint>
#include <new>

class BehaviourModule;
class Character;

class BehaviourModuleTable {
public:
    static constexpr int32_t kSlotCount = 63;

    // Every slot empty.
    BehaviourModuleTable();
    // Builds, in the table's build order, a module for each kind the character's type lists,
    // and initialises it; a module whose memory runs out leaves its slot empty.
    explicit BehaviourModuleTable(Character* character);
    // Deletes each module, then the slot array.
    virtual ~BehaviourModuleTable();
    BehaviourModuleTable(const BehaviourModuleTable&) = delete;
    BehaviourModuleTable& operator=(const BehaviourModuleTable&) = delete;

    // Tables live in the current heap.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // A zero-filled table built for the character; null when memory ran out.
    static BehaviourModuleTable* Create(Character* character);

    // The module in slot `index`; null for an empty slot and for 63 and above (so also -1).
    static BehaviourModule* GetModule(const BehaviourModuleTable* table, uint32_t index);
    // The module's name text; null for an empty slot and for 63 and above.
    static const char* GetModuleName(const BehaviourModuleTable* table, uint32_t index);
    // Below 63: stores the module (owned from now on, replacing and deleting the one there)
    // and initialises it for the character; otherwise nothing.
    static void SetModule(BehaviourModuleTable* table, Character* character, uint32_t index,
                          BehaviourModule* module);
    // After the character's memory moved by delta: each module's pointers, then the module
    // and array pointers that lay in [oldBegin, oldEnd).
    static void Relocate(BehaviourModuleTable* table, ptrdiff_t delta, const void* oldBegin,
                         const void* oldEnd);

    // The slots in the order the table builds them (and their runners tick).
    static const int32_t kBuildOrder[kSlotCount - 1];

    BehaviourModule** modules = nullptr;  // kSlotCount entries, or null when memory ran out
};
