#pragma once

// The engine's entries found by 64-bit key, to which the game binds its 32-bit values.

#include <cstdint>

namespace EngineKeyedEntries {
void Add(uint64_t key);
// Binds the value to both entries, or to none unless both keys find one.
bool BindPair(uint64_t keyA, uint64_t keyB, uint32_t* value);
// Binds the value to the entry of the key; false (nothing bound) when no entry has it.
bool Bind(uint64_t key, uint32_t* value);
// The value bound to the key's entry, or null.
uint32_t* BoundValue(uint64_t key);
void ResetForTests();
}  // namespace EngineKeyedEntries
