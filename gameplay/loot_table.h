#pragma once

// Loot: the definitions a character's loot names (each with its team table, whose first
// matching row gives a container's second id), the loot tables a placed character names with
// their entries for a fraction and a team, and the default table the game's data records give.

#include <cstdint>

struct LootTeamRow {
    uint32_t teamMask;  // bit n: team n
    uint64_t id;
};

struct LootDefinition {
    static constexpr int32_t kTeamRows = 8;
    uint64_t id;
    LootTeamRow teamRows[kTeamRows];
    int32_t teamRowCount;

    // Files the definition under its id (the caller keeps it alive); null removes nothing.
    static void Register(const LootDefinition* definition);
    static const LootDefinition* Find(uint64_t id);
    // Whether the id names a filed definition.
    static bool IsValid(uint64_t id) { return id != 0 && Find(id) != nullptr; }
    // The id of the first team row whose mask has the team's bit, or 0.
    static uint64_t FirstIdForTeam(const LootDefinition* definition, uint8_t team);
    static void Reset();
};

// An entry of a loot table: it answers fractions up to `upTo` for the teams of its mask.
struct LootTableEntry {
    float upTo;
    uint32_t teamMask;
    uint64_t definitionId;
};

struct LootTable {
    static constexpr int32_t kEntries = 8;
    uint64_t id;
    int32_t count;  // the number of items the table hands out
    LootTableEntry entries[kEntries];
    int32_t entryCount;

    // Files the table under its id and count (the caller keeps it alive).
    static void Register(const LootTable* table);
    // The table filed under the id for that count, or null.
    static const LootTable* Get(uint64_t id, int32_t count);
    // The first entry that answers the fraction for the team, or null.
    static const LootTableEntry* GetEntry(const LootTable* table, float fraction, uint8_t team);
    static void Reset();
};

// The record type under which the game's data records name their loot table (first word the
// record's id, second its table id).
constexpr uint64_t kLootDataRecordType = 0x2cf4a7c0b4e18a51;
struct LootDataRecord {
    uint64_t id;
    uint64_t tableId;
};

// out = the first non-zero table id among the registered data records, else 0.
uint64_t* GetDefaultLootTableId(uint64_t* out);
