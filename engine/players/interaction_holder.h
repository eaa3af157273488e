#pragma once

// What a player character holds in an interaction now (the character it talks to or hands
// something to): set when the interaction starts and cleared when it ends. One holder for each
// of a few player characters, found by the player's entity.

#include <cstdint>

#include "engine/world/entity.h"

struct InteractionHolder {
    static constexpr int32_t kCapacity = 4;

    EntityHandle player;
    EntityHandle current;

    // The holder of the player character; null for null. With `create`, a player without one
    // gets one unless all are taken.
    static InteractionHolder* Of(const WorldEntity* player, bool create);
    // The live entity the holder holds, else null (also for a null holder).
    static WorldEntity* GetCurrent(const InteractionHolder* holder);
    static void SetCurrent(InteractionHolder* holder, const WorldEntity* entity);
    // Every holder back to empty, for tests that start clean.
    static void Reset();
};
