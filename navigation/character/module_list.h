#pragma once

// A character's component table read as a list of items, with the flag masks over them, and
// the reference-point source kinds.

#include <cstdint>

class ComponentTable;
class LogicComponent;
class TableComponent;

struct ModuleList {
    LogicComponent* const* items;
    uint32_t count;

    static ModuleList FromTable(const ComponentTable* table);
    // The component of the slot, or null for an empty slot or one outside the list.
    static TableComponent* GetItem(const ModuleList* list, uint32_t slot);
    static TableComponent* GetItemAlt(const ModuleList* list, uint32_t slot) { return GetItem(list, slot); }
    // The first of the module-like components (slots 27 to 31) whose key is `key`, or null.
    static TableComponent* FindByKey(const ModuleList* list, uint64_t key);
    // Bit i of a 128-bit mask for each item that passes its flag test: out[0] holds bits 64 to
    // 127, out[1] bits 0 to 63. Returns the item count.
    static uint32_t CollectFlags(const ModuleList* list, uint64_t out[2]);
    static uint32_t CollectFlagsB(const ModuleList* list, uint64_t out[2]);
    static bool AnyFlag(const ModuleList* list);
    static bool AnyFlagB(const ModuleList* list);
};
