#pragma once

// Service 19's synchronisation: while its flag byte is set, code that changes what the world
// lookup knows (a character's inventory going away) brackets the change with Sync.

#include <cstdint>

namespace Service19 {

// Set by the engine while the lookup service mirrors the world.
extern uint8_t syncFlag;
void Sync();
// The number of Sync calls since the last reset; for tests.
int32_t SyncCount();
void Reset();

}  // namespace Service19
