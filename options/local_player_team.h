#pragma once

// The local player's team, as the player slots hold it.

#include <cstdint>

// out := the local player slot's team index.
uint8_t* GetLocalPlayerTeam(uint8_t* out);
void SetLocalPlayerTeam(uint8_t team);
uint8_t LocalPlayerTeam();
// The team the game's default queries use: the local player's.
uint8_t GetDefaultTeam();
