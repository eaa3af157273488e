#pragma once

// The distinguished character's group state: two answers the group's logic keeps about it
// (whether it leads a group now, and whether that group holds back), asked by the modules of
// the characters around it. Both are off until set.

#include <cstdint>

struct PlayerGroupState {
    uint8_t leads = 0;
    uint8_t holdsBack = 0;

    static bool QueryFirst(const PlayerGroupState* state) { return state->leads != 0; }
    static bool QuerySecond(const PlayerGroupState* state) { return state->holdsBack != 0; }
};

PlayerGroupState* GetPlayerGroupState();
void ResetPlayerGroupState();
