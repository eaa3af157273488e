#pragma once

// The game's 64-bit settings by key hash: values the data or a test sets before the frames
// run (a spawn type, a mode word), which gameplay reads by key.

#include <cstdint>

namespace SettingsTable {

constexpr int32_t kCapacity = 64;

// The stored value of the key, or null when none is stored.
const uint64_t* FindU64(uint64_t key);
// Stores or replaces the key's value; false when the table is full. Set before the frames run:
// readers keep the pointer FindU64 gave them.
bool SetU64(uint64_t key, uint64_t value);
void Reset();

}  // namespace SettingsTable
