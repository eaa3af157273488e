/*
 * Hands out one static control record, for player 0 and view 0.
 */
#include "engine/players/player_control.h"

namespace {

PlayerControlRecord g_record;

}  // namespace

PlayerControlRecord* GetPlayerControlRecord(int32_t player, int32_t view) {
    return player == 0 && view == 0 ? &g_record : nullptr;
}
