#include "behaviour/behaviour_module_registry.h"

#include <cstdio>

#include "behaviour/behaviour_module_table.h"
#include "engine/core/assert.h"

namespace {

// The table's module slots and the one beyond them, which only has a name.
constexpr int32_t kNamedSlots = BehaviourModuleTable::kSlotCount + 1;
constexpr int32_t kNeverBuiltSlot = 12;
// The table allocates slot 41 aligned to 32 bytes, whatever kind it holds.
constexpr int32_t kWideSlot = 41;
constexpr size_t kWideAlignment = 32;

struct FiledKind {
    const char* name;
    BehaviourModuleFactory factory;
};

// Zero before any static initialiser runs, so a filing never meets an unbuilt table.
FiledKind g_kinds[BehaviourModuleTable::kSlotCount];

bool IsBuildableSlot(int32_t slot) {
    return slot >= 0 && slot < BehaviourModuleTable::kSlotCount && slot != kNeverBuiltSlot;
}

// "module N" for a slot without a kind of its own.
const char* SlotText(int32_t slot) {
    static char texts[kNamedSlots][20];  // room for "module " and any int
    static const bool written = [] {
        for (int32_t i = 0; i < kNamedSlots; ++i) std::snprintf(texts[i], sizeof(texts[i]), "module %d", i);
        return true;
    }();
    (void)written;
    return texts[slot];
}

BehaviourModule* BuildInertModule(int32_t slot) {
    const size_t size = sizeof(BehaviourModule);
    void* block = slot == kWideSlot ? MemAllocAligned(size, kWideAlignment) : MemAlloc(size);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, size);
    return new (block) BehaviourModule(SlotText(slot));
}

}  // namespace

BehaviourModuleRegistration::BehaviourModuleRegistration(int32_t slot, const char* name,
                                                         BehaviourModuleFactory factory) {
    Check(IsBuildableSlot(slot), "IsBuildableSlot(slot)",
          "a behaviour module is filed under no buildable slot");
    Check(g_kinds[slot].factory == nullptr, "g_kinds[slot].factory == nullptr",
          "two behaviour modules are filed under one slot");
    Check(factory != nullptr && name != nullptr, "factory != nullptr && name != nullptr",
          "a behaviour module is filed without its factory or name");
    g_kinds[slot] = {name, factory};
}

BehaviourModule* BuildBehaviourModule(int32_t slot) {
    if (!IsBuildableSlot(slot)) return nullptr;
    const FiledKind& kind = g_kinds[slot];
    return kind.factory != nullptr ? kind.factory() : BuildInertModule(slot);
}

const char* GetBehaviourModuleName(int32_t index) {
    if (index == -1) return "no module";
    if (index < 0 || index >= kNamedSlots) return "unknown module";
    return IsBehaviourModuleFiled(index) ? g_kinds[index].name : SlotText(index);
}

bool IsBehaviourModuleFiled(int32_t slot) {
    return slot >= 0 && slot < BehaviourModuleTable::kSlotCount && g_kinds[slot].factory != nullptr;
}

int32_t CountFiledBehaviourModules() {
    int32_t count = 0;
    for (const FiledKind& kind : g_kinds) count += kind.factory != nullptr ? 1 : 0;
    return count;
}
