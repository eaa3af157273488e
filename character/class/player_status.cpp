/*
 * Turns the player's stored stamps into elapsed times through one shared helper, and reads the
 * flag through the same status lookup.
 */
#include "character/class/player_status.h"

#include "character/character_fwd.h"
#include "character/class/character_component_table.h"
#include "engine/world/entity_now.h"

namespace {

const PlayerStatus* StatusOf(const Character* player) {
    return player != nullptr ? CharacterComponentTable::GetPlayerStatus(ComponentTableOf(player)) : nullptr;
}

GameTime Since(const Character* player, GameTime PlayerStatus::*stamp) {
    const PlayerStatus* status = StatusOf(player);
    // kNeverTime is a marker, not a time to subtract from; kFarFuture makes a test for a recent
    // event fail.
    if (status == nullptr || status->*stamp == kNeverTime) return kFarFuture;
    // The player is not null here, since StatusOf answers null for a null player.
    return NowOf(EntityOf(player)) - status->*stamp;
}

}  // namespace

GameTime PlayerStatus::TimeSinceA(const Character* player) {
    return Since(player, &PlayerStatus::stampA);
}

GameTime PlayerStatus::TimeSinceB(const Character* player) {
    return Since(player, &PlayerStatus::stampB);
}

GameTime PlayerStatus::TimeSinceD(const Character* player) {
    return Since(player, &PlayerStatus::stampD);
}

bool PlayerStatus::FlagA(const Character* player) {
    const PlayerStatus* status = StatusOf(player);
    return status != nullptr && status->flagA != 0;
}
