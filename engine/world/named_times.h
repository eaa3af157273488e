#pragma once

// A small keyed store of times: each key keeps the time it was last told and the type of value
// it was told as. Its step records what it was last stepped with. Kept by its owner; touched
// only on the owner's thread.

#include <cstdint>

#include "engine/core/game_time.h"

struct NamedTimeStore {
    static constexpr int32_t kCapacity = 8;
    struct Entry {
        uint64_t key;
        uint64_t valueType;
        GameTime time;
    };
    Entry entries[kCapacity] = {};
    int32_t count = 0;
    uint32_t tellings = 0;
    GameTime stepTime = 0;
    int32_t stepMode = 0;
    int32_t stepLevel = 0;
    uint32_t steps = 0;

    // The key now holds the time (as the value type); false, storing nothing, when a new key
    // finds the store full.
    static bool Tell(NamedTimeStore* store, uint64_t key, uint64_t valueType, GameTime time);
    // The key's entry, or null.
    static const Entry* Find(const NamedTimeStore* store, uint64_t key);
    static void Step(NamedTimeStore* store, GameTime now, int32_t mode, int32_t level);
    static void Clear(NamedTimeStore* store) { *store = NamedTimeStore{}; }
};
