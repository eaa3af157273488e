#pragma once

// The engine's global entity tick registry: entities that asked for a per-frame engine tick,
// known by the index they were given.

#include <cstdint>

class WorldEntity;

namespace TickRegistry {

constexpr int32_t kNone = -1;

// The entity's index, or kNone when the registry is full.
int32_t Add(WorldEntity* entity);
// Forgets the entry at index (kNone does nothing).
void Remove(int32_t index);
WorldEntity* Get(int32_t index);
int32_t Count();
void Reset();

}  // namespace TickRegistry
