#pragma once

class Character;

// Whether the character stands outside the area it is assigned to: true without an assigned
// area or when its team overfills it, false while the character has an area of its own.
bool IsCharacterOutsideAssignedArea(const Character* character);
