#pragma once

// An entity's {slot, id} as an ordered key, for the tables kept per entity: a later entity in
// the same memory gets another key, so it inherits nothing.

#include <cstdint>
#include <utility>

#include "engine/world/entity.h"

using EntityKey = std::pair<const HandleSlot*, int32_t>;

inline EntityKey KeyOfEntity(const WorldEntity* entity) {
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    return EntityKey{handle.slot, handle.id};
}
