#pragma once

// The engine's global mode value: a small code the game reads to tell the engine's modes
// apart (3 is the one the characters' state tests ask for). 0 until the engine sets one.

#include <cstdint>

int32_t GetGlobalMode();
void SetGlobalMode(int32_t mode);
