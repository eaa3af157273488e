#pragma once

// The engine's play mode: how the running game is played (0 plain play; modes 1 to 4 are the
// engine's other ways of playing). The game reads it; the engine, and tests, set it.

#include <cstdint>

int32_t GetPlayMode();
void SetPlayMode(int32_t mode);
