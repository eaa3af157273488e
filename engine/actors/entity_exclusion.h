#pragma once

// Entities the engine excludes from being acted on (a script or a cut-scene holds them).

#include "engine/world/entity.h"

bool IsEntityExcluded(const WorldEntity* entity);
// Excludes (or admits again) the entity by its id.
void SetEntityExcluded(const WorldEntity* entity, bool excluded);
void ResetEntityExclusions();
