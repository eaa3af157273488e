#pragma once

// The engine's player registry: the player objects of the running game, the local one among
// them, each with the entity it controls.

#include <cstdint>

#include "engine/world/entity.h"

// One player object of the engine's player registry; kind 0 takes world events, kind 1 is
// reset with the world.
class PlayerObject {
public:
    virtual ~PlayerObject() = default;
    virtual void OnWorldEvent() {}
    virtual void Reset() {}

    int32_t kind = 0;
    EntityHandle controlled;  // the entity this player controls
};

struct PlayerRegistry {
    static constexpr int32_t kCapacity = 8;

    PlayerObject* players[kCapacity];
    int32_t count;
    int32_t localIndex;  // -1: no local player

    // The registry's record for `index`; -1 asks for the local player. Null when there is none.
    static PlayerObject* GetRecord(PlayerRegistry* registry, int32_t index);
    // The entity the record controls, or null.
    static WorldEntity* GetControlledEntity(const PlayerObject* record);
    // Adds a player (not owned); false when full.
    static bool Add(PlayerRegistry* registry, PlayerObject* player, bool local);
    static void Clear(PlayerRegistry* registry);
};

PlayerRegistry* GetPlayerRegistry();
