#pragma once

// Changing the move mode of the move a character is making, without asking for a new move.

#include <cstdint>

#include "engine/world/entity.h"

namespace Locomotion {
// The running move goes on in `mode`; nothing while the character makes no move.
void SetMoveMode(WorldEntity* entity, int32_t mode);
}  // namespace Locomotion
