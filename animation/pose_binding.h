#pragma once

// A pose binding: the 32-byte object that ties an animation player's slot to an entity's pose
// block, holding the entity's handle.

#include <cstdint>

#include "engine/world/entity.h"

struct PoseBinding {
    uint64_t* block;
    EntityHandle entity;
    uint64_t reserved;

    // A new binding on the block for the entity (the empty handle for null), or null when memory
    // runs out.
    static PoseBinding* Create(WorldEntity* entity, uint64_t* block);
    static void Release(PoseBinding* binding);
};
static_assert(sizeof(PoseBinding) == 32);
