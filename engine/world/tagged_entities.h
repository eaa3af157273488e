#pragma once

// The engine's global table of tagged entities: up to 32 handles of entities the level tagged
// for the game to find by tag.

#include <cstdint>

#include "engine/world/entity.h"

struct TaggedEntityTable {
    static constexpr int32_t kCapacity = 32;

    // False, nothing added, once the table is full.
    static bool Add(TaggedEntityTable* table, const WorldEntity* entity);
    static void Reset(TaggedEntityTable* table) { table->count = 0; }

    EntityHandle handles[kCapacity];  // may go stale
    int32_t count;
};

TaggedEntityTable* GetTaggedEntityTable();
