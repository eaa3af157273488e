#pragma once

// The player's focus object: the entity the player is focused on (what the camera or the aim
// settled on), kept for the player entity it was set for.

#include "engine/world/entity.h"

namespace PlayerFocus {
// The live focus entity set for that player, or null.
WorldEntity* GetFocusEntity(const WorldEntity* player);
void Set(const WorldEntity* player, const EntityHandle& focus);
void Reset();
}  // namespace PlayerFocus
