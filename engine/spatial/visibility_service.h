#pragma once

// Whether an entity can be seen from the player's view. The headless stand-in keeps the set
// of entities marked visible; tests and the scene fill it.

#include <cstdint>

class WorldEntity;

namespace VisibilityService {

constexpr int32_t kCapacity = 64;

// Whether `entity` is visible; `mode` is reserved (0).
bool Test(const WorldEntity* entity, int32_t mode);
// False when the set is full.
bool MarkVisible(const WorldEntity* entity);
void Reset();

}  // namespace VisibilityService
