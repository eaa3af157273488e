#pragma once

// The engine's global mode value: a small code the game reads to tell the engine's modes
// apart (3 is the one the characters' state tests ask for). 0 until the engine sets one.

#include <cstdint>

int32_t GetGlobalMode();
void SetGlobalMode(int32_t mode);

namespace Engine {
// The engine's global level of index 0 (0 until set); a warping rider is placed at once only
// while it stays at or below the ride's limit.
float GetGlobalLevel(int32_t index);
void SetGlobalLevel(int32_t index, float level);
// Whether the engine runs in its alternative mode, under which riders take their
// alternative tuning. Off until set.
bool IsAlternativeMode();
void SetAlternativeMode(bool on);
}  // namespace Engine
