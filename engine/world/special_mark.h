#pragma once

// The engine's special mark on an entity: a few entities (set by the engine's own rules, or by
// tests) are marked so, and looks and reactions treat them apart. Kept by handle, so an entity
// that left the world is never found marked.

#include "engine/world/entity.h"

namespace Entity {
// False for null and for an entity nobody marked.
bool IsMarkedSpecial(const WorldEntity* entity);
void SetMarkedSpecial(const WorldEntity* entity, bool on);
void ResetSpecialMarks();
}  // namespace Entity
