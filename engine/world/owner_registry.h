#pragma once

// The engine's registry of owners: the handles of entities whose components asked, at their
// spawn, to be known as owners. A handle stays until the component that added it removes it.

#include <cstdint>

#include "engine/world/entity.h"

namespace OwnerRegistry {

void Add(const EntityHandle& handle);
// Removes one entry of the handle; nothing when it holds none.
void Remove(const EntityHandle& handle);
bool Contains(const EntityHandle& handle);
int32_t Count();
void Reset();

}  // namespace OwnerRegistry
