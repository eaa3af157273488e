#pragma once

// The engine's answer when a character asks whether an entity counts under a query kind (0 to
// 31): the kinds are filed per entity, so the answer is whether the entity has the kind filed.
// An entity with nothing filed, or a kind outside the range, answers false.

#include <cstdint>

#include "engine/world/entity.h"

namespace EntityKindQuery {

constexpr int32_t kKindCount = 32;

bool Answer(const WorldEntity* entity, int32_t kind);
// Files or takes back the kind for the entity; a kind outside 0 to 31 changes nothing.
void File(const WorldEntity* entity, int32_t kind, bool on);
// The entity leaves: its kinds go with it.
void Forget(const WorldEntity* entity);
void Reset();

}  // namespace EntityKindQuery
