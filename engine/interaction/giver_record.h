#pragma once

// The record a hand-over carries when the local player gives an item: the receiving character,
// the player's entity and the 16-bit value of the player's record. Taken from a small pool and
// released when the hand-over is refused.

#include <cstdint>

#include "engine/world/entity.h"

struct GiverRecord {
    EntityHandle receiver;
    EntityHandle player;
    uint16_t value = 0;
    uint8_t live = 0;
};

namespace GiverRecords {
constexpr int32_t kCapacity = 64;
// A record for the pair, or null when every record is live.
GiverRecord* Acquire(const EntityHandle& receiver, const EntityHandle& player, uint16_t value);
void Release(GiverRecord* record);
int32_t LiveCount();
void Reset();
}  // namespace GiverRecords
