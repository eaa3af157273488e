#pragma once

// Small per-entity values the engine keeps beside an entity, by its handle: its hit state (2:
// hit twice in a row), whether it is in the set of entities that do not react, and the
// entities filed under fixed names for look-ups.

#include <cstdint>

#include "engine/world/entity.h"

namespace HitStates {
int32_t Of(const WorldEntity* entity);
void Set(const WorldEntity* entity, int32_t state);
void Reset();
}  // namespace HitStates

namespace ReactionExemptions {
void Add(const WorldEntity* entity);
void Remove(const WorldEntity* entity);
bool Contains(const WorldEntity* entity);
void Reset();
}  // namespace ReactionExemptions

namespace FixedNames {
// The live entity filed under the name, or null.
WorldEntity* Find(uint64_t name);
void File(uint64_t name, const WorldEntity* entity);
void Reset();
}  // namespace FixedNames
