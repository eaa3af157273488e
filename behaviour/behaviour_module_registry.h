#pragma once

// The behaviour-module kinds, filed by slot from each kind's own source: the factory that
// builds the kind and its name text. The table builds every listed slot through it; a slot
// that no kind filed gets the inert base module, which never activates.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "behaviour/behaviour_module.h"
#include "engine/memory/memory.h"

using BehaviourModuleFactory = BehaviourModule* (*)();

// One kind's filing; define it at namespace scope in the kind's source, so it runs among the
// static initialisers. A slot outside 0 to 62, slot 12 (never built) or a slot filed already
// fails the check at start-up.
struct BehaviourModuleRegistration {
    BehaviourModuleRegistration(int32_t slot, const char* name, BehaviourModuleFactory factory);
};

// Module memory comes from the current heap, zero-filled before the kind's constructor runs;
// a kind aligned wider than 16 bytes gets its alignment.
template <typename Module>
BehaviourModule* BuildZeroFilledModule() {
    constexpr size_t kAlignment = alignof(Module) > 16 ? alignof(Module) : 16;
    void* block = kAlignment > 16 ? MemAllocAligned(sizeof(Module), kAlignment) : MemAlloc(sizeof(Module));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(Module));
    return new (block) Module();
}

// The filing of kind `Module` under `slot`, named by its kName.
template <typename Module>
BehaviourModuleRegistration RegisterBehaviourModule(int32_t slot) {
    return BehaviourModuleRegistration(slot, Module::kName, &BuildZeroFilledModule<Module>);
}

// A zero-filled module of the kind filed under `slot`, or the inert base module named for the
// slot where none is (slot 41 aligned to 32 bytes); null for slot 12, a slot outside the
// table, or when memory ran out.
BehaviourModule* BuildBehaviourModule(int32_t slot);
// The name text of the kind filed under `index`, "module N" for a slot 0 to 63 that none is
// filed under, "no module" for -1 and one shared text for any other value.
const char* GetBehaviourModuleName(int32_t index);
// Whether a kind is filed under the slot.
bool IsBehaviourModuleFiled(int32_t slot);
int32_t CountFiledBehaviourModules();
