#pragma once

// The engine's keyed-value channel: the game posts a change of a named reference under a
// 64-bit channel key with an integer and a float; the engine's readers take the latest
// post of each key. Posts are kept in order, so a caller can read them back.

#include <cstdint>

#include "engine/sync/sync.h"

struct KeyedValuePost {
    uint64_t key;
    uint64_t reference;
    int32_t value;
    float factor;
};

namespace KeyedValueChannel {

constexpr int32_t kCapacity = 64;

// Appends a post; when the log is full the oldest post is dropped.
void Post(uint64_t key, uint64_t reference, int32_t value, float factor);
// The latest post under key; false when there is none.
bool Latest(uint64_t key, KeyedValuePost* out);
// Posts ever made (the dropped ones counted).
uint64_t PostCount();
void Reset();

}  // namespace KeyedValueChannel

// The engine's keyed value tables: each is found by a 64-bit name and guards the records a
// caller keeps in it with its own reader-writer lock. The engine holds the records opaquely.
struct KeyedValueTable {
    RwLock lock;
    void* records;
};

namespace KeyedValueTables {

constexpr int32_t kCapacity = 16;

// The table under key, or null: a lookup never makes one.
KeyedValueTable* Find(uint64_t key);
// Makes the table under key (or returns the one there) holding `records`; null when full.
KeyedValueTable* Create(uint64_t key, void* records);
// Forgets every table; the records stay their owners'.
void Reset();

}  // namespace KeyedValueTables
