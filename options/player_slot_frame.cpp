/*
 * Holds one process-wide record that FrameStep updates in place: the step count rises on each
 * call, while the transform keeps its last value whenever there is no player character.
 */
#include "options/player_slot_frame.h"
#include "engine/world/world.h"

namespace {
PlayerSlotFrameRecord g_slotFrame = {};
}  // namespace

PlayerSlotFrameRecord* GetPlayerSlotFrameRecord() {
    return &g_slotFrame;
}

void PlayerSlots::FrameStep(PlayerSlotFrameRecord* slot) {
    slot->frameSteps++;
    const WorldEntity* player = GetPlayerCharacter();
    slot->hasPlayer = player != nullptr ? 1 : 0;
    if (player != nullptr) slot->transform = player->transform;
}
