/*
 * Appends entity handles to one global table until its 32 places are taken; an entity added twice
 * takes two places.
 */
#include "engine/world/tagged_entities.h"

namespace {

TaggedEntityTable g_table{};

}  // namespace

bool TaggedEntityTable::Add(TaggedEntityTable* table, const WorldEntity* entity) {
    if (table->count >= kCapacity) return false;
    table->handles[table->count++] = EntityHandle::FromEntity(entity);
    return true;
}

TaggedEntityTable* GetTaggedEntityTable() {
    return &g_table;
}
