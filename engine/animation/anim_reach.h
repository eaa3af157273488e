#pragma once

// Whether an entity can reach a transform with one of its moves: the engine's test before a
// move toward a seat or a ledge is chosen. The move takes the entity at most `range` from
// where it stands, so a transform farther than that is out of reach whatever the move.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

namespace AnimReach {

// False for a null entity, a range that is not above 0 or a target beyond it.
bool CanReach(const WorldEntity* entity, uint64_t animation, const Transform& target, float range);

}  // namespace AnimReach
