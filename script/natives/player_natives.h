#pragma once

// The player-character routine the engine asks through AskPlayerHasSlotEntries.

#include <cstdint>

struct SlotCarrier;

// Whether the player's record for the object's slot definition shows a present entry in some
// slot of `mask` (in every slot of it when `all`); mask 0xffffffff stands for the 15 low slots.
// False without the object, the player or the record; an object without a definition logs an
// error line.
bool PlayerHasSlotEntries(const SlotCarrier* object, uint32_t mask, bool all);
