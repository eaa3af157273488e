#pragma once

// Service 0's player-data operation: a player instance's owner hands the keyed transforms of
// its instance type, with the variant it wants, once a frame while it wants one. The state
// keeps the last hand-over for whoever reads the players' data.

#include <cstdint>

#include "engine/world/transform.h"

class AppState;

struct PlayerDataHandOver {
    uint64_t key;
    int32_t variant;
    Transform transforms[3];
    uint8_t hasTransforms;
    uint32_t count;
};

void HandPlayerData(AppState* state, uint64_t key, int32_t variant, const Transform* transforms);
const PlayerDataHandOver& GetPlayerDataHandOver();
void ResetPlayerDataHandOver();
