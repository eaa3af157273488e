#pragma once

// The player slots' per-frame step of phase 7 and the slot record it fills.

#include <cstdint>

#include "engine/world/transform.h"

struct PlayerSlotFrameRecord {
    Transform transform;
    uint8_t hasPlayer;
    uint64_t frameSteps;
};
PlayerSlotFrameRecord* GetPlayerSlotFrameRecord();

namespace PlayerSlots {
// Copies the player character's transform into the record; without one, clears hasPlayer.
void FrameStep(PlayerSlotFrameRecord* slot);
}  // namespace PlayerSlots
