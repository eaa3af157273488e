#pragma once

// The preset refresh of a character's visual.

#include <cstdint>

class WorldEntity;

// False always; for an entity, the engine refreshes its preset sub-object (the key is unused).
bool RefreshPresetVisual(WorldEntity* character, uint64_t key);
// Refreshes run so far on the entity's preset sub-object.
int32_t PresetRefreshCount(const WorldEntity* character);
