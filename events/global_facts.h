#pragma once

// Fact tables that belong to no one character, found by name: conditions and behaviour data
// read them as they read a character's own facts. The world's table, under kWorldFactsName,
// is registered when the event service is set up.

#include <cstdint>

#include "engine/data/keyed_vector.h"

namespace GlobalFacts {

constexpr uint64_t kWorldFactsName = 0xd32c6c578a2082ce;
constexpr int32_t kCapacity = 8;

// The table registered under the name, or null.
LockedKeyVector* Find(uint64_t name);
// False when the name is taken, the table is null or the registry is full.
bool Register(uint64_t name, LockedKeyVector* table);
void Unregister(uint64_t name);
// The world's own table (it owns what it grows), registered or not.
KeyedStore* WorldFacts();
// Registers the world's table under kWorldFactsName unless that name is taken.
void RegisterWorldFacts();
// Empties the registry and the world's table, for tests that start clean.
void Reset();

}  // namespace GlobalFacts
