/*
 * Starts actions on a player and maps entities to their players. The table holds unowned pointers
 * under a mutex, which guards the map but not the players' own fields.
 */
#include "engine/actors/action_player.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Players {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, ActionPlayer*> byEntity;
};

Players& AllPlayers() {
    static Players players;
    return players;
}

}  // namespace

bool ActionPlayer::Start(ActionPlayer* player, const ActionPlayRequest& request) {
    // A refused request changes nothing: the last request, the start count and an action still
    // playing all stay.
    if (request.type == 0) return false;
    player->last = request;
    ++player->starts;
    player->playing = 1;
    return true;
}

ActionPlayer* GetActionPlayer(const WorldEntity* entity) {
    Players& players = AllPlayers();
    const std::lock_guard guard(players.mutex);
    const auto it = players.byEntity.find(entity);
    return it != players.byEntity.end() ? it->second : nullptr;
}

void SetActionPlayer(const WorldEntity* entity, ActionPlayer* player) {
    Players& players = AllPlayers();
    const std::lock_guard guard(players.mutex);
    // Null removes the entry, so the map holds no null players.
    if (player == nullptr) {
        players.byEntity.erase(entity);
    } else {
        players.byEntity[entity] = player;
    }
}
