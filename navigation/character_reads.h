#pragma once

// What the navigation reads of a character beyond its class's own operations.

#include <cstdint>

class Character;
struct BodyShape;

// The shape of the character's body parts, or null.
const BodyShape* BodyShapeOf(const Character* character);
// The character's navigation mode (non-zero: the navigation flag follows its second flag byte).
uint8_t& NavigationModeOf(Character* character);
uint8_t NavigationModeOf(const Character* character);
