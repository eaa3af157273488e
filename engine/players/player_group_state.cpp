/*
 * Keeps one static group state; resetting preserves pointers to it.
 */
#include "engine/players/player_group_state.h"

namespace {

PlayerGroupState state;

}  // namespace

PlayerGroupState* GetPlayerGroupState() {
    return &state;
}

void ResetPlayerGroupState() {
    state = PlayerGroupState{};
}
