#pragma once

// The data-record registry: the game's data records, among them the keyed table the task
// controller searches by data key.

#include <cstdint>

// Registered under this name in the named-record namespace.
constexpr uint64_t kDataRecordRegistryName = 0x7d1253bf75f83ece;

struct DataRecordTable {
    int32_t count;
    const uint64_t* keys;  // sorted, unsigned
    void* const* records;  // parallel to keys
};

struct DataRecordRegistry {
    const DataRecordTable* keyedTable;           // null when the registry has none
    const DataRecordTable* typeTable = nullptr;  // the character type records, by type key
    const DataRecordTable* sightGridTable = nullptr;  // the sight-profile grids, by sight key
};

// The registry registered under its name, or null.
DataRecordRegistry* GetDataRecordRegistry();
