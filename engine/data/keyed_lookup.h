#pragma once

// A small lookup the engine builds from a table it holds under a key: entries of two 64-bit
// keys and a 32-bit value, with the pair (0, 0) marking a free entry. The object copies the
// table when built, so a reset brings back exactly what the table held.

#include <cstdint>

struct KeyedLookupEntry {
    uint64_t first = 0;
    uint64_t second = 0;
    uint32_t value = 0;
};

namespace KeyedLookupTables {
// Files a table under the key (again: replaces it); the caller keeps the entries alive.
void Register(uint64_t key, const KeyedLookupEntry* entries, int32_t count);
void Unregister(uint64_t key);
}  // namespace KeyedLookupTables

struct KeyedLookup {
    static constexpr int32_t kCapacity = 72;

    KeyedLookupEntry entries[kCapacity];
    KeyedLookupEntry initial[kCapacity];
    int32_t count = 0;
    uint64_t argument = 0;

    // Builds from the table filed under the key (at most kCapacity entries) and keeps the
    // creation argument; false, and an empty lookup, when nothing is filed under the key.
    static bool Build(KeyedLookup* lookup, uint64_t tableKey, uint64_t argument);
    // The value of the entry holding both keys, 0 when none does.
    static uint32_t Find(const KeyedLookup* lookup, uint64_t first, uint64_t second);
    // The value of the first entry whose first key matches, 0 when none does.
    static uint32_t FindFirst(const KeyedLookup* lookup, uint64_t first);
    // out := the entry holding both keys, or the free entry when none does; returns out.
    static KeyedLookupEntry* Fill(const KeyedLookup* lookup, KeyedLookupEntry* out, uint64_t first,
                                  uint64_t second);
    // Stores the value under (first, flag ? 1 : 0): in the entry already holding the pair, else
    // in the first free one; false when the lookup is full or the pair is the free pair.
    static bool Store(KeyedLookup* lookup, uint64_t first, bool flag, uint32_t value);
    // Back to the entries the lookup was built from.
    static void Reset(KeyedLookup* lookup);
};
