#pragma once

// The time an entity lives by: its own clock when it has one, else the engine's.

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

inline const EntityClock* ClockOf(const WorldEntity* entity) {
    return entity != nullptr && entity->clock != nullptr ? entity->clock : GetEntityClock();
}

inline GameTime NowOf(const WorldEntity* entity) {
    return ClockOf(entity)->now;
}
