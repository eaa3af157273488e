/*
 * Builds a character's component table and answers the lookups that need a type check or a match
 * on the item. Creation gives back either an initialized table or null. The lookups accept a null
 * table and answer null for it.
 */
#include "character/class/character_component_table.h"

#include <cstring>
#include <new>

#include "components/character_component0.h"
#include "components/character_component7.h"
#include "components/table_parts.h"
#include "engine/memory/memory.h"

CharacterComponentTable::~CharacterComponentTable() {
    delete equipment;
    delete itemAction;
}

CharacterComponentTable* CharacterComponentTable::Create() {
    void* block = MemAlloc(sizeof(CharacterComponentTable));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponentTable));
    auto* table = new (block) CharacterComponentTable;
    if (!ComponentTable::Init(table, kSlotCount)) {
        // The equipment and item-action pointers are still null here, so the destructor's deletes
        // do nothing.
        delete table;
        return nullptr;
    }
    return table;
}

CharacterComponent0* CharacterComponentTable::GetMotionComponent(const CharacterComponentTable* table) {
    // An empty slot and a component of another class both come out of the dynamic_cast as null.
    return table != nullptr ? dynamic_cast<CharacterComponent0*>(Get(table, 0)) : nullptr;
}

SelectionComponent* CharacterComponentTable::GetSelectionComponent(const CharacterComponentTable* table,
                                                                   const void* object) {
    if (table == nullptr) return nullptr;
    // What matters is whether `object` is null; its identity is not compared.
    if (object != nullptr && table->objectSelection != nullptr) return table->objectSelection;
    return dynamic_cast<SelectionComponent*>(Get(table, 0));
}

CharacterComponent7* CharacterComponentTable::GetItemModeComponent(const CharacterComponentTable* table) {
    return table != nullptr ? dynamic_cast<CharacterComponent7*>(Get(table, 7)) : nullptr;
}

ControlComponent* CharacterComponentTable::GetItemActionFor(const CharacterComponentTable* table,
                                                            const void* item) {
    ControlComponent* control = table != nullptr ? table->GetControlComponent() : nullptr;
    // Without the null test on `item`, a control whose own item is null would match a null query.
    return control != nullptr && item != nullptr && control->item == item ? control : nullptr;
}
