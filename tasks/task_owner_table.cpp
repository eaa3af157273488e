#include "tasks/task_owner_table.h"

#include "character/class/character.h"

void TaskOwnerTable::ClearReferencesTo(const Character* character) {
    const TaskOwnerTable* table = character->ownerTable;
    if (table == nullptr) return;
    for (int32_t i = 0; i < table->count; ++i) {
        for (uint64_t& reference : table->entries[i].references)
            if (reference == character->scriptId) reference = 0;
    }
}
