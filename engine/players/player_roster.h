#pragma once

// The players the engine knows, by index; index -1 asks for the primary player. An entry
// carries the player's record, its controller object, its slot and the entity it plays.

#include <cstdint>

#include "engine/world/entity.h"

struct PlayerRosterEntry {
    void* record = nullptr;
    void* controller = nullptr;
    int16_t slot = -1;
    uint8_t hasSlot = 0;
    EntityHandle entity;
};

namespace PlayerRoster {

constexpr int32_t kPrimary = -1;
constexpr int32_t kMaxPlayers = 4;

// The entry of that player (kPrimary: the primary one), or null when none is set.
const PlayerRosterEntry* Get(int32_t index);
// Sets (null: clears) the entry; index kPrimary names the primary player, which is slot 0.
void Set(int32_t index, const PlayerRosterEntry* entry);
// A script acted for the primary player; counted for the players' own bookkeeping.
void NotifyScript(uint64_t context);
uint32_t ScriptNotifications();
void Reset();

}  // namespace PlayerRoster
