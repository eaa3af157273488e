#pragma once

// An entity's animation state record: the flag byte the game sets on it (bit 0: the entity
// is held by, or part of, something that animates it) and the entity the animation graph's
// root record names. Records are kept per entity by the engine; an entity may have none.

#include <cstdint>

#include "engine/world/entity.h"

struct AnimationStateRecord {
    uint8_t flagByte = 0;
    EntityHandle rootEntity;  // the graph's root record's entity; empty for none
    uint32_t flagSets = 0;

    static void SetFlag(AnimationStateRecord* record, bool on) {
        record->flagByte = on ? 1 : 0;
        ++record->flagSets;
    }
};

namespace AnimationStateRecords {
// The entity's record (not owned), or null.
AnimationStateRecord* Find(const WorldEntity* entity);
// Gives the entity the record (null takes it away); false when every place is taken.
bool Set(const WorldEntity* entity, AnimationStateRecord* record);
void Reset();
}  // namespace AnimationStateRecords
