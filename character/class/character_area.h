#pragma once

// The areas a character is held to: the one its coordinator's area assignment gives it, and
// one of its own kept in its area record.

#include "navigation/area_pool.h"

class Character;

// The area the coordinator's assignment gives the character; {-1, -1} without a live
// character, a coordinator entry or an assignment.
AreaHandle* GetCharacterAreaHandle(const Character* character, AreaHandle* out);
