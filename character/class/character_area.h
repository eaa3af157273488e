#pragma once

// The navigation area a character is assigned to, as the area pool's handle.

#include "navigation/area_pool.h"

class Character;

// The character's assigned area; {-1, 0xffff} without one or without a character.
AreaHandle* GetCharacterAreaHandle(const Character* character, AreaHandle* out);
