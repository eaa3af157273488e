#pragma once

// The engine's marked-entity set: one global set of entity handles that the game adds to and
// takes from. Kept by handle, so an entity that left the world is never found in it.

#include <cstdint>

#include "engine/world/entity.h"

namespace MarkedEntitySet {

constexpr int32_t kCapacity = 256;

bool Contains(const EntityHandle& handle);
// False when the set is full (the handle is not added) or the handle is empty (no slot).
bool Add(const EntityHandle& handle);
void Remove(const EntityHandle& handle);
int32_t Count();
void Reset();

}  // namespace MarkedEntitySet
