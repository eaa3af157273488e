#pragma once

#include "character/character_fwd.h"

// The class's own operations that several folders call, as free functions, so that a caller
// that only calls them does not include the whole class. Each forwards to the operation it
// names; code with the class in front may call either.

class ActionRequestHolder;

// out := the character's velocity (Character::GetVelocity); returns out.
Vec4* VelocityOf(const Character* character, Vec4* out);
// The request the character holds for its next item use, or null.
ActionRequestHolder* RequestSlotOf(const Character* character);
