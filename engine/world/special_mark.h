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
// The scene entity the engine keeps (one at a time) with the name of the record it was placed
// from; characters of a named scene treat each other apart while it lives.
void SetSceneEntity(const WorldEntity* entity, uint64_t recordName);
// The scene entity while it lives (null otherwise), with its record name in *recordName.
const WorldEntity* GetSceneEntity(uint64_t* recordName);
}  // namespace Entity
