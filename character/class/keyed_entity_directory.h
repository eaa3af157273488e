#pragma once

// Two small records a character carries for the entity types' developer pages and preloaders:
// the entities it keeps under 64-bit keys, and the keyed parameter entries applied to it.

#include <cstdint>

#include "engine/world/entity.h"

struct KeyedEntityDirectory {
    static constexpr int32_t kCapacity = 8;
    struct Entry {
        uint64_t key;
        EntityHandle entity;
    };

    // Keeps the entity under the key, replacing what was kept there; false for key 0 or when
    // every entry holds another key.
    static bool Keep(KeyedEntityDirectory* directory, uint64_t key, EntityHandle entity);
    // Whether something was kept under the key.
    static bool Forget(KeyedEntityDirectory* directory, uint64_t key);
    // The handle kept under the key; empty when none.
    static EntityHandle Find(const KeyedEntityDirectory* directory, uint64_t key);

    Entry entries[kCapacity] = {};
    int32_t count = 0;
};

struct CharacterOptions {
    // Makes the entry the character's applied entry; nothing for a null member or entry 0.
    static void ApplyEntry(CharacterOptions* options, uint64_t entryId);

    uint64_t appliedEntry = 0;
    int32_t applyCount = 0;
};
