#include "character/class/character_component_table.h"

#include <cstring>
#include <new>

#include "components/table_parts.h"
#include "engine/memory/memory.h"

CharacterComponentTable::~CharacterComponentTable() {
    delete equipment;
}

CharacterComponentTable* CharacterComponentTable::Create() {
    void* block = MemAlloc(sizeof(CharacterComponentTable));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponentTable));
    auto* table = new (block) CharacterComponentTable;
    if (!ComponentTable::Init(table, kSlotCount)) {
        delete table;
        return nullptr;
    }
    return table;
}
