#pragma once

// Spawned objects leave the world through one call, whoever spawned them.

#include "engine/world/world.h"

namespace SpawnedObject {

// Takes the object out of the world; its handles go stale at once. Null does nothing.
inline void Despawn(WorldEntity* object) {
    Entity::Destroy(object);
}

}  // namespace SpawnedObject
