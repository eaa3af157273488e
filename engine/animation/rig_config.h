#pragma once

// The rig configuration table components read at start: integer values by key and float
// records by id. Spawning code and tests fill it; an unknown key or id has no entry.

#include <cstdint>

struct RigConfig {
    static constexpr uint32_t kMaxEntries = 16;
    static constexpr int32_t kNoValue = -1;

    struct IntEntry {
        uint64_t key;
        int32_t value;
    };
    struct Record {
        int32_t id;
        float value;
    };
    IntEntry ints[kMaxEntries];
    uint32_t intCount;
    Record records[kMaxEntries];
    uint32_t recordCount;

    // The table every rig reads.
    static RigConfig* Get();
    // The value under key, kNoValue when the table has none.
    static int32_t GetInt(const RigConfig* table, uint64_t key);
    // The record of that id, or null.
    static const Record* GetRecord(const RigConfig* table, int32_t id);
    // False when the table is full.
    static bool SetInt(RigConfig* table, uint64_t key, int32_t value);
    static bool SetRecord(RigConfig* table, int32_t id, float value);
    static void Clear(RigConfig* table) { *table = {}; }
};
