#pragma once

// The characters of the local players by index.

#include <cstdint>

class WorldEntity;

// The character of local player `index` (kind 0): the distinguished character for index 0, the
// only local player here; null for any other index.
WorldEntity* GetPlayerCharacterByIndex(int32_t index, int32_t kind);
