#pragma once

// The notice the game gives the engine after stored characters' states changed; the engine
// counts the notices.

#include <cstdint>

void NotifySlotRegistryChanged();
uint64_t SlotRegistryChangeNotices();
void ResetSlotRegistryNotices();
