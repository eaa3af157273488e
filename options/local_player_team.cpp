/*
 * Keeps one team byte that reads 0 until set; the by-value getters both read it through the
 * out-parameter one.
 */
#include "options/local_player_team.h"

namespace {
uint8_t localPlayerTeam = 0;
}  // namespace

uint8_t* GetLocalPlayerTeam(uint8_t* out) {
    *out = localPlayerTeam;
    return out;
}

void SetLocalPlayerTeam(uint8_t team) {
    localPlayerTeam = team;
}

uint8_t LocalPlayerTeam() {
    uint8_t team = 0;
    return *GetLocalPlayerTeam(&team);
}

uint8_t GetDefaultTeam() {
    return LocalPlayerTeam();
}
