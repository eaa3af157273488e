/*
 * Walks the owner's table and zeroes matching script ids in place; entries are neither removed nor
 * moved, so the count and indices stay valid.
 */
#include "tasks/task_owner_table.h"

#include "character/character_fwd.h"
#include "engine/world/entity.h"
#include "tasks/character_reads.h"

void TaskOwnerTable::ClearReferencesTo(const Character* character) {
    const TaskOwnerTable* table = OwnerTableOf(character);
    if (table == nullptr) return;
    for (int32_t i = 0; i < table->count; ++i) {
        for (uint64_t& reference : table->entries[i].references)
            if (reference == EntityOf(character)->scriptId) reference = 0;
    }
}
