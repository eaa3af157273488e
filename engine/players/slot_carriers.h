#pragma once

// The slot carriers the engine checks against the player: objects with a slot definition and
// the slots the engine asks about. Each frame's local-player step asks the game, for every
// filed carrier, whether the player's records show entries in those slots, and keeps the
// answer on the carrier.

#include <cstdint>

#include "engine/players/slot_entry_records.h"

struct SlotCarrierCheck {
    SlotCarrier carrier;
    SlotDefinition definition;
    uint32_t mask;  // the slots asked about; all bits set ask about every slot
    uint8_t all;    // 1: every slot of the mask must hold an entry
    uint8_t answer;
};

namespace SlotCarriers {

constexpr int32_t kCapacity = 32;

// False (nothing filed) when every place is taken.
bool File(uint64_t definitionKey, uint16_t slotMask, uint32_t mask, bool all);
// The engine's local-player step: one question for each filed carrier.
void CheckForPlayer();
int32_t Count();
// A copy of the carrier at the index; false outside the filed ones.
bool Get(int32_t index, SlotCarrierCheck* out);
uint64_t QuestionCount();
uint64_t YesCount();
// No carriers filed and nothing asked.
void Reset();

}  // namespace SlotCarriers
