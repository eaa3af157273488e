#pragma once

// The engine's table of per-entity values: floats the animation and body systems publish for
// an entity under a key and an index (a limb's contact amount, a foot's impact), read by the
// game when it names cues.

#include <cstdint>

#include "engine/world/entity.h"

class EntityValueTable {
public:
    // The value under (entity, key, index); 0 for a stale handle or a value never set.
    static float Get(const EntityValueTable* table, const EntityHandle& entity, uint64_t key, int32_t index);
    static void Set(EntityValueTable* table, const EntityHandle& entity, uint64_t key, int32_t index,
                    float value);
    static void Reset(EntityValueTable* table);
};

// The program's table.
EntityValueTable* GetEntityValueTable();
