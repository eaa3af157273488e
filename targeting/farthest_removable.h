#pragma once

// The population limit's fallback: the removable character farthest from the reference
// position.

#include <cstdint>

class Character;

// Squared distances of characters outside the engine's visible list count this much more.
constexpr float kHiddenDistanceFactor = 4.0f;

// Under the world lock shared, filter 3: among live characters not allied with the local
// player, with an animation component, passing the engine's and their own removal tests and
// not kept by their removal flags, the one farthest from the reference position. Characters
// in the visible list are candidates only when `flag` is 0. Null when none qualifies.
Character* FindFarthestRemovableCharacter(uint8_t flag);
