#pragma once

// The engine's time-mode byte: while it is set, objects that time themselves read service 1's
// real-time word instead of the game-time word, so they run on through a pause.

#include <cstdint>

extern uint8_t EngineTimeMode;
