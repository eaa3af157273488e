#pragma once

// Typed property entries keyed by 64-bit name hashes, the tables they come in, and the
// engine's override table, which answers per (context, key) for reads the tables miss.

#include <cstdint>

// One keyed value: scalars in the first word, 16-byte values in both, pointers in the first
// word under the object tag.
struct PropertyEntry {
    static constexpr uint32_t kObjectTag = 6;

    uint64_t key;
    uint32_t typeTag;
    uint64_t words[2];
};

// Entries in table order; a key may occur more than once.
struct PropertyTable {
    const PropertyEntry* entries;
    uint32_t count;
};

namespace PropertyOverrides {
constexpr int32_t kCapacity = 64;

// The override of `key` for `context`, or null.
const PropertyEntry* Find(const void* context, uint64_t key);
// False when the table is full; a known (context, key) is replaced.
bool Set(const void* context, const PropertyEntry& entry);
void Reset();
}  // namespace PropertyOverrides
