#pragma once

// Plays one action on an entity at a time: a request names the action and where it plays. The
// player is busy from its start until the action finishes or is stopped.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

struct ActionPlayRequest {
    uint64_t type = 0;
    Transform transform{};
    float values[2] = {};
    uint32_t flags = 0;
};

class ActionPlayer {
public:
    // Starts the action, replacing one that plays; false for the empty type.
    static bool Start(ActionPlayer* player, const ActionPlayRequest& request);
    // An entity without a player has nothing to stop.
    static void Stop(ActionPlayer* player) {
        if (player != nullptr) player->playing = 0;
    }
    // The action played to its end.
    static void Finish(ActionPlayer* player) {
        if (player != nullptr) player->playing = 0;
    }
    static bool IsBusy(const ActionPlayer* player) { return player != nullptr && player->playing != 0; }

    ActionPlayRequest last{};
    uint32_t starts = 0;
    uint8_t playing = 0;
};

// The entity's action player, or null while it has none; set by spawning code and tests.
ActionPlayer* GetActionPlayer(const WorldEntity* entity);
void SetActionPlayer(const WorldEntity* entity, ActionPlayer* player);
