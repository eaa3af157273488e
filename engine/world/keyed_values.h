#pragma once

// The small set of keyed values an entity carries for the engine's questions about it: sorted
// by key, each value eight bytes, read under the set's own lock taken shared.

#include <cstdint>

#include "engine/sync/sync.h"

struct KeyedValueEntry {
    uint64_t key;
    uint8_t value[8];
    uint8_t type;  // what the value holds, as its writer said (0: a flag byte)
};

struct EntityKeyedValues {
    static constexpr int32_t kCapacity = 16;

    RwLock lock;
    KeyedValueEntry entries[kCapacity];
    int32_t count = 0;

    // The first entry whose key is not below `key` (entries + count when none); the caller
    // holds the lock.
    static const KeyedValueEntry* LowerBound(const EntityKeyedValues* values, uint64_t key);
    // Whether the key's value reads as true (its first byte set), under the lock taken shared;
    // false for a missing key and for null.
    static bool IsTrue(EntityKeyedValues* values, uint64_t key);
    // Sets the key's value (its first byte `value`, the rest 0) under the lock; false when full.
    static bool Set(EntityKeyedValues* values, uint64_t key, uint8_t value);
    // Sets the key's whole eight bytes and their type under the lock taken exclusive; false
    // when full.
    static bool SetWord(EntityKeyedValues* values, uint64_t key, uint64_t value, uint8_t type);
    // The key's eight bytes, under the lock taken shared; false (out untouched) for a missing key.
    static bool GetWord(EntityKeyedValues* values, uint64_t key, uint64_t* out);
};
