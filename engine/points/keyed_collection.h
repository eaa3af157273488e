#pragma once

// Keyed collections: sets of (id, tag) entries that characters open by a key, such as the
// points a character has been told to use.

#include <cstdint>

struct KeyedCollection {
    static constexpr int32_t kCapacity = 32;

    struct Entry {
        uint64_t id;
        int32_t tag;
    };

    uint64_t key;
    Entry entries[kCapacity];
    int32_t count;

    // True when the collection holds `id` under `tag`.
    static bool Contains(const KeyedCollection* collection, uint64_t id, int32_t tag);
    // Adds an entry; false when full.
    static bool Add(KeyedCollection* collection, uint64_t id, int32_t tag);
};

namespace KeyedCollections {
constexpr int32_t kCapacity = 16;
// The collection of the key, made when asked to; null for key 0 or a full table.
KeyedCollection* Open(uint64_t key, bool create = false);
void Reset();
}  // namespace KeyedCollections
