#pragma once

// Which posture modes an entity may take by itself: one byte per posture enumerator 0..5, all
// clear until set. Kept with the entity's other engine state and forgotten with it.

#include <cstdint>

class WorldEntity;

namespace Entity {
constexpr int32_t kPostureCount = 6;
// An index outside 0..5 is ignored.
void SetPostureAllowed(const WorldEntity* entity, int32_t posture, bool allowed);
// False for an index outside 0..5 or an entity without engine state.
bool IsPostureAllowed(const WorldEntity* entity, int32_t posture);
}  // namespace Entity
