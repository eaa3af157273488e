#pragma once

// The engine's two tables of keyed entries for the player's character, as the developer page
// lists them: table A maps sorted keys to records whose entry lists name entry ids; table B maps
// keys to entry ids, each with a level record. Beside them the level an entity has of an entry.

#include <cstdint>

class WorldEntity;

struct EntryListRecord {
    int32_t count;
    const uint64_t* entryIds;
};

struct EntryTableA {
    int32_t count;
    const uint64_t* keys;  // sorted ascending
    const EntryListRecord* const* records;

    // The table in use, or null.
    static const EntryTableA* Get();
    static void Set(const EntryTableA* table);
};

struct EntryLevelRecord {
    int32_t firstValue;
    int32_t largestLevel;
};

struct EntryTableB {
    struct Entry {
        uint64_t entryId;
        const EntryLevelRecord* level;  // null: none
    };
    struct Key {
        uint64_t key;
        int32_t entryCount;
        const Entry* entries;
    };
    int32_t count;
    const Key* keys;

    static const EntryTableB* Get();
    static void Set(const EntryTableB* table);
    // The key's entries, or null.
    static const Key* Find(const EntryTableB* table, uint64_t key);
    static const EntryLevelRecord* GetLevelRecord(const EntryTableB* table, uint64_t key, uint64_t entryId);
};

namespace Entity {
// The entity's level of an entry; 0 until set.
void SetEntryLevel(const WorldEntity* entity, uint64_t entryId, int32_t level);
int32_t GetEntryLevel(const WorldEntity* entity, uint64_t entryId);
void ResetEntryLevels();
}  // namespace Entity
