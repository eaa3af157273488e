#pragma once

// The game clock as behaviour code reads it: service 1's current time and the step of the
// frame, both 32.32 seconds.

#include "engine/core/game_time.h"

struct GameClock {
    GameTime now;
    GameTime step;
};

// Zero time and zero step while service 1 is not registered (the clock has not started).
GameClock GetGameClock();
