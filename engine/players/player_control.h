#pragma once

// The engine's player-control record: the object the local player controls now (null while
// none). Set by whoever hands the player control; read by the characters' control gates.

#include <cstdint>

class WorldEntity;

struct PlayerControlRecord {
    WorldEntity* currentObject = nullptr;
};

// The record of the player and view (both 0 for the local player's first view); null for any
// other pair.
PlayerControlRecord* GetPlayerControlRecord(int32_t player, int32_t view);
