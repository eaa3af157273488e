#pragma once

// The heading the engine's movement keeps for an entity: the world direction it steers its
// facing toward. An entity the movement never set one for has none.

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct HeadingRecord {
    Vec4 direction{0.0f, 0.0f, 1.0f, 0.0f};
};

namespace Entity {
// The entity's heading record, or null; the owner of the record keeps it alive while set.
HeadingRecord* GetHeadingRecord(const WorldEntity* entity);
// Null forgets the entity's record.
void SetHeadingRecord(const WorldEntity* entity, HeadingRecord* record);
}  // namespace Entity
