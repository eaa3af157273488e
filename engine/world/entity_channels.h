#pragma once

// Per-entity values the engine keeps beside the entity: its value channels (0 to 15, each a
// float with the mode it was last set with) and its tick mode. Both leave with the entity.

#include <cstdint>

#include "engine/world/entity.h"

namespace Entity {

constexpr int32_t kChannelCount = 16;

// Nothing for a channel outside 0 to 15 or a null entity.
void SetChannelValue(const WorldEntity* entity, int32_t channel, float value, int32_t mode);
// The channel's value; 0 when it was never set.
float GetChannelValue(const WorldEntity* entity, int32_t channel);
// How often the engine ticks the entity (3: every frame); 0 until set.
void SetTickMode(const WorldEntity* entity, int32_t mode);
int32_t GetTickMode(const WorldEntity* entity);
// The entity left the world.
void ReleaseChannels(const WorldEntity* entity);
void ResetChannels();

}  // namespace Entity
