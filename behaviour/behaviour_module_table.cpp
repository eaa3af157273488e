/*
 * Owns a character's modules in a heap array indexed by slot. Building walks a fixed order, skips
 * slots not listed for the character, and files each module before initialising it; an empty slot
 * stays null. The table deletes its modules when it is destroyed or when one is replaced. After a
 * memory block has moved, Relocate corrects the array pointer, the module pointers and then each
 * module's own contents.
 */
#include "behaviour/behaviour_module_table.h"

#include <cstring>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_registry.h"
#include "behaviour/character_reads.h"
#include "character/character_fwd.h"
#include "character/class/character_run_counts.h"
#include "engine/memory/memory.h"

namespace {

// Used for both allocating and freeing, so the size given to MemFree matches the block.
constexpr size_t kArrayBytes = sizeof(BehaviourModule*) * BehaviourModuleTable::kSlotCount;

BehaviourModule** AllocateSlots() {
    void* block = MemAlloc(kArrayBytes);
    if (block != nullptr) std::memset(block, 0, kArrayBytes);
    return static_cast<BehaviourModule**>(block);
}

// The end is exclusive: for a block from 0x1000 to 0x2000, 0x1000 is inside and 0x2000 is not.
// Integers are compared because ordering pointers to unrelated objects is unspecified.
bool InBlock(const void* pointer, const void* oldBegin, const void* oldEnd) {
    const auto at = reinterpret_cast<uintptr_t>(pointer);
    return at >= reinterpret_cast<uintptr_t>(oldBegin) && at < reinterpret_cast<uintptr_t>(oldEnd);
}

// With a delta of 0x4000, 0x1040 in that block becomes 0x5040. A negative delta also works, since
// unsigned addition wraps.
template <typename T>
void Rebase(T*& pointer, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    if (InBlock(pointer, oldBegin, oldEnd))
        pointer = reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + delta);
}

}  // namespace

// Holds every slot but 12 exactly once. A missing entry would be filled with 0, building slot 0
// twice and losing the first module.
const int32_t BehaviourModuleTable::kBuildOrder[kSlotCount - 1] = {
    59, 58, 0,  43, 44, 40, 16, 18, 19, 17, 23, 26, 39, 42, 20, 57, 21, 14, 13, 24, 56,
    15, 45, 46, 22, 37, 27, 28, 29, 55, 30, 31, 32, 38, 34, 33, 35, 36, 41, 47, 48, 49,
    50, 51, 52, 53, 54, 25, 60, 1,  2,  3,  4,  5,  8,  6,  7,  10, 11, 9,  61, 62,
};

BehaviourModuleTable::BehaviourModuleTable() : modules(AllocateSlots()) {}

BehaviourModuleTable::BehaviourModuleTable(Character* character) : modules(AllocateSlots()) {
    if (modules == nullptr) return;
    for (int32_t slot : kBuildOrder) {
        if (!IsModuleListedFor(character, slot)) continue;
        BehaviourModule* module = BuildBehaviourModule(slot);
        if (module == nullptr) continue;
        modules[slot] = module;
        BehaviourModule::Init(module, character, slot);
        CharacterRunCounts::NoteModuleBuilt(slot);
    }
}

BehaviourModuleTable::~BehaviourModuleTable() {
    if (modules == nullptr) return;
    // Deletion runs in slot order, not in reverse build order.
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        delete modules[slot];
        modules[slot] = nullptr;
    }
    MemFree(modules, kArrayBytes);
    modules = nullptr;
}

void* BehaviourModuleTable::operator new(size_t size) {
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void BehaviourModuleTable::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

BehaviourModuleTable* BehaviourModuleTable::Create(Character* character) {
    void* block = MemAlloc(sizeof(BehaviourModuleTable));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(BehaviourModuleTable));
    return new (block) BehaviourModuleTable(character);
}

// The index is unsigned, so -1 arrives as a huge value and yields null.
BehaviourModule* BehaviourModuleTable::GetModule(const BehaviourModuleTable* table, uint32_t index) {
    if (table == nullptr || table->modules == nullptr || index >= static_cast<uint32_t>(kSlotCount))
        return nullptr;
    return table->modules[index];
}

const char* BehaviourModuleTable::GetModuleName(const BehaviourModuleTable* table, uint32_t index) {
    const BehaviourModule* module = GetModule(table, index);
    return module != nullptr ? module->name : nullptr;
}

// Takes ownership of the module, and null empties the slot. Passing the module already there keeps
// it but initialises it again.
void BehaviourModuleTable::SetModule(BehaviourModuleTable* table, Character* character, uint32_t index,
                                     BehaviourModule* module) {
    if (table->modules == nullptr || index >= static_cast<uint32_t>(kSlotCount)) return;
    if (table->modules[index] != module) delete table->modules[index];
    table->modules[index] = module;
    if (module != nullptr) BehaviourModule::Init(module, character, static_cast<int32_t>(index));
}

void BehaviourModuleTable::Relocate(BehaviourModuleTable* table, ptrdiff_t delta, const void* oldBegin,
                                    const void* oldEnd) {
    if (table->modules == nullptr) return;
    BehaviourModule** slots = table->modules;
    // The array may itself lie in the block that moved: read the slots where they now are.
    if (InBlock(slots, oldBegin, oldEnd))
        slots = reinterpret_cast<BehaviourModule**>(reinterpret_cast<uintptr_t>(slots) + delta);
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (slots[slot] == nullptr) continue;
        // A module that moved with the block is fixed at its new place, not its stale copy.
        Rebase(slots[slot], delta, oldBegin, oldEnd);
        // Called through the corrected pointer, so the block's bytes must already be at the new
        // address.
        slots[slot]->Relocate(delta, oldBegin, oldEnd);
    }
    table->modules = slots;
}
