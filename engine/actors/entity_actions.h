#pragma once

// What the engine counts and stamps of an entity beside its record: how many actions it took
// the engine stamp its owners set when the entity last started something, and its ordering value.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

namespace Entity {

// 0 for an entity that never acted (and for null).
int32_t GetActionCount(const WorldEntity* entity);
void CountAction(const WorldEntity* entity);
// NeverStamp until stamped (and for null).
GameTime GetStamp(const WorldEntity* entity);
void SetStamp(const WorldEntity* entity, GameTime stamp);
// The ordering value the engine keeps for an entity (0 until set, and for null): where the
// entity stands among those it is ranked with.
float GetOrderingValue(const WorldEntity* entity);
void SetOrderingValue(const WorldEntity* entity, float value);
// The engine's exclusion test: the entity is kept out of actions and targeting.
bool IsExcluded(const WorldEntity* entity);

}  // namespace Entity
