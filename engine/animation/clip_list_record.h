#pragma once

// The record that names an entity's lists of short movement clips: side list B, then side
// list A, each a key of the engine's name registry (0: none). Kept by entity id.

#include <cstdint>

#include "engine/world/entity.h"

struct ClipListRecord {
    uint64_t sideClipListKeyB = 0;
    uint64_t sideClipListKeyA = 0;
};

namespace Entity {
// The entity's record, or null when it has none.
const ClipListRecord* GetClipListRecord(const WorldEntity* entity);
void SetClipListRecord(const WorldEntity* entity, const ClipListRecord& record);
void ResetClipListRecords();
}  // namespace Entity
