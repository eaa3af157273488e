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
// The flag word of the entity's motion channel (0 when none was set), and setting or clearing
// some of its flags.
uint32_t GetMotionFlags(const WorldEntity* entity);
void SetMotionFlags(const WorldEntity* entity, uint32_t flags, bool on);

}  // namespace Entity
