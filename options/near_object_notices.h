#pragma once

// The options side's notice of a character coming near a kind-2 object: it keeps, per object,
// how often a character came near and which one came last.

#include <cstdint>

#include "engine/world/entity.h"

namespace NearObjectNotices {
void NotifyKind2(const void* object, const WorldEntity* character);
// How often a character came near the object, and the last one (empty for none).
uint32_t GetCount(const void* object);
EntityHandle GetLast(const void* object);
void Reset();
}  // namespace NearObjectNotices
