#pragma once

// The local player's team, as the player slots hold it.

#include <cstdint>

// out := the local player slot's team index.
uint8_t* GetLocalPlayerTeam(uint8_t* out);
void SetLocalPlayerTeam(uint8_t team);
