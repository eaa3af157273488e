#pragma once

// The engine's references to entities held by others: a holder adds one and releases it when
// it lets the entity go. The count is kept per entity, by its handle, until the last release.

#include <cstdint>

#include "engine/world/entity.h"

namespace EntityReferences {
void Add(const WorldEntity* entity);
// One reference given back; nothing for null or an entity no one holds.
void Release(const WorldEntity* entity);
int32_t Count(const WorldEntity* entity);
void Reset();
}  // namespace EntityReferences
