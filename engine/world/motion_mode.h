#pragma once

// An entity's motion mode: the word the engine's locomotion reads as the entity's current
// motion mode. It is written only through SetMotionMode.

#include <cstdint>

#include "engine/world/entity.h"

namespace Entity {

// The entity's motion mode; 0 when none was ever set (or for null).
int32_t GetMotionMode(const WorldEntity* entity);
// Sets the motion mode; a negative duration keeps it until the next change.
void SetMotionMode(const WorldEntity* entity, int32_t mode, float duration);

}  // namespace Entity
