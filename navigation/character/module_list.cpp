/*
 * Reads a component table as a plain array of slots and answers questions about it. FromTable
 * makes a view that borrows the table's slots, so the view must not outlive them. The lookups,
 * masks and any-tests all fetch through GetItem, which turns empty and out-of-range slots into
 * null. The A and B variants share one template and differ just in the flag they test.
 */
#include "navigation/character/module_list.h"

#include "character/class/character_component_table.h"
#include "components/character_component27.h"

namespace {

// The table slots that hold module-like components, whose keys name them.
constexpr uint32_t kFirstModuleSlot = 27;
constexpr uint32_t kLastModuleSlot = 31;

// Items from 128 on have no bit, but the returned count still includes them: a list of 130 returns
// 130.
template <typename Test>
uint32_t Collect(const ModuleList* list, uint64_t out[2], Test test) {
    out[0] = out[1] = 0;
    for (uint32_t i = 0; i < list->count && i < 128; ++i) {
        const TableComponent* item = ModuleList::GetItem(list, i);
        if (item == nullptr || !test(item)) continue;
        if (i < 64) {
            out[1] |= uint64_t{1} << i;
        } else {
            // Item 66 becomes bit 2 of the first word.
            out[0] |= uint64_t{1} << (i - 64);
        }
    }
    return list->count;
}

template <typename Test>
bool Any(const ModuleList* list, Test test) {
    bool any = false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const TableComponent* item = ModuleList::GetItem(list, i);
        // The test stands before `any` so that it runs on each item, even after one has passed;
        // swapping the operands would skip the later calls.
        if (item != nullptr) any = test(item) || any;
    }
    return any;
}

}  // namespace

ModuleList ModuleList::FromTable(const ComponentTable* table) {
    if (table == nullptr) return {nullptr, 0};
    return {table->slots, static_cast<uint32_t>(table->slotCount)};
}

TableComponent* ModuleList::GetItem(const ModuleList* list, uint32_t slot) {
    if (slot >= list->count) return nullptr;
    // Every component a character's table holds is a TableComponent; null stays null.
    return static_cast<TableComponent*>(list->items[slot]);
}

TableComponent* ModuleList::FindByKey(const ModuleList* list, uint64_t key) {
    // A list shorter than 32 needs no special case, as GetItem gives null past its end.
    for (uint32_t slot = kFirstModuleSlot; slot <= kLastModuleSlot; ++slot) {
        TableComponent* item = GetItem(list, slot);
        // The cast relies on these slots holding action node components; other slots give no such
        // promise, which is why the search keeps to this range.
        if (item != nullptr && ActionNodeComponent::FromTableInterface(item)->GetKey() == key) return item;
    }
    return nullptr;
}

uint32_t ModuleList::CollectFlags(const ModuleList* list, uint64_t out[2]) {
    return Collect(list, out, [](const TableComponent* item) { return item->TestFlagA(); });
}

uint32_t ModuleList::CollectFlagsB(const ModuleList* list, uint64_t out[2]) {
    return Collect(list, out, [](const TableComponent* item) { return item->TestFlagB(); });
}

bool ModuleList::AnyFlag(const ModuleList* list) {
    return Any(list, [](const TableComponent* item) { return item->TestFlagA(); });
}

bool ModuleList::AnyFlagB(const ModuleList* list) {
    return Any(list, [](const TableComponent* item) { return item->TestFlagB(); });
}
