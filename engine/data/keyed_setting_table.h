#pragma once

// Keyed setting tables: named tables of typed values kept sorted by a 64-bit key, each under
// its own reader-writer lock, that gameplay reads by key (a pause switch, a tuning value).
// Tables are found by their own 64-bit id; a missing table or key is the reader's to handle.

#include <cstdint>
#include <vector>

#include "engine/sync/sync.h"
#include "engine/world/messages.h"

struct KeyedSetting {
    uint64_t key;
    TypedValue value;
};

struct KeyedSettingTable {
    RwLock lock;
    uint64_t id = 0;
    std::vector<KeyedSetting> entries;  // sorted by key, keys unique

    // The table of that id, or null when none was made.
    static KeyedSettingTable* Find(uint64_t id);
    // The table of that id, made empty when it does not exist yet.
    static KeyedSettingTable* FindOrCreate(uint64_t id);
    // Removes the table of that id (and its values); nothing when there is none.
    static void Remove(uint64_t id);
    static void RemoveAll();

    // Stores or replaces the value of the key under the exclusive lock.
    static void Set(KeyedSettingTable* table, uint64_t key, const TypedValue& value);
    // The first entry whose key is not below `key` (bisection), or null past the end. The
    // caller holds the lock shared.
    static const KeyedSetting* LowerBound(const KeyedSettingTable* table, uint64_t key);
};
