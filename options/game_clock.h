#pragma once

// The game clock as behaviour code reads it: service 1's current time and the step of the
// frame, both 32.32 seconds, and its frame counter.

#include <cstdint>

#include "engine/core/game_time.h"

struct GameClock {
    GameTime now;
    GameTime step;
};

// Zero time and zero step while service 1 is not registered (the clock has not started).
GameClock GetGameClock();

// Service 1's frame counter; 0 while the service is not registered.
uint64_t GetFrameCounter();
