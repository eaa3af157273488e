#pragma once

// The stamps the player character's status keeps of what its player last did, and its flag;
// the engagement of other characters reads how long ago each happened. A missing status, or a
// stamp never set, is long ago.

#include <cstdint>

#include "engine/core/game_time.h"

class Character;

class PlayerStatus {
public:
    static GameTime TimeSinceA(const Character* player);
    static GameTime TimeSinceB(const Character* player);
    static GameTime TimeSinceD(const Character* player);
    static bool FlagA(const Character* player);

    GameTime stampA = kNeverTime;
    GameTime stampB = kNeverTime;
    GameTime stampD = kNeverTime;
    uint8_t flagA = 0;
};
