#pragma once

// The display effects an entity shows, by effect key: switched on and off by its class, kept
// beside the entity until it goes.

#include <cstdint>

#include "engine/world/entity.h"

namespace Entity {
void SetDisplayEffect(const WorldEntity* entity, uint64_t effect, bool on);
// False for an effect never switched on.
bool IsDisplayEffectOn(const WorldEntity* entity, uint64_t effect);
void ReleaseDisplayEffects(const WorldEntity* entity);
}  // namespace Entity
