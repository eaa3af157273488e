#pragma once

// The data-record registry: the game's data records, among them the keyed table the task
// controller searches by data key.

#include <cstdint>

#include "engine/data/keyed_record_store.h"

// Registered under this name in the named-record namespace.
constexpr uint64_t kDataRecordRegistryName = 0x7d1253bf75f83ece;

// {count, keys ascending, parallel record pointers}, searched with KeyedRecordTable::Find.
using DataRecordTable = KeyedRecordTable;

struct DataRecordRegistry {
    const DataRecordTable* keyedTable;                 // null when the registry has none
    const DataRecordTable* typeTable = nullptr;        // the character type records, by type key
    const DataRecordTable* sightGridTable = nullptr;   // the sight-profile grids, by sight key
    const DataRecordTable* secondTable = nullptr;      // secondary definitions and loadouts
    const DataRecordTable* itemTable = nullptr;        // item definitions, by item key
    const DataRecordTable* itemRecordTable = nullptr;  // the item records types name
    const DataRecordTable* cueTable = nullptr;         // cue records
    const DataRecordTable* recordTable = nullptr;      // the first table: placed objects' records
};

// The registry registered under its name, or null.
DataRecordRegistry* GetDataRecordRegistry();

// The game's own registry, whose tables the start-up data's record stores fill. It is filed
// under the name while any of its tables holds a record, unless another registry (a test's)
// was filed first: that one is left in place.
namespace GameDataRecords {
DataRecordRegistry* Registry();
// Files the game's registry when its tables hold records, unfiles it when they are all empty.
void Refresh();
// Puts the table (a record store's) in the registry's `slot`, then refreshes.
void FileTable(const DataRecordTable* DataRecordRegistry::*slot, const DataRecordTable* table);
}  // namespace GameDataRecords
