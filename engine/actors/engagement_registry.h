#pragma once

// The characters that engage a target the engine tracks for them: each is filed once by its
// handle, and one that is gone leaves the list the next time the list is read.

#include <cstdint>

#include "engine/world/entity.h"

namespace EngagementRegistry {
constexpr int32_t kCapacity = 64;
// Files the handle; false when it is empty or the list is full. A handle already filed stays
// filed once.
bool Add(const EntityHandle& handle);
void Remove(const EntityHandle& handle);
bool Contains(const EntityHandle& handle);
// The live entries, after the gone ones are dropped.
int32_t Count();
// How many additions were filed since the last reset. Reset empties the list for a new world.
int64_t GetAddCount();
void Reset();
}  // namespace EngagementRegistry
