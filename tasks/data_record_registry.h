#pragma once

// The data-record registry: the game's data records, among them the keyed table the task
// controller searches by data key.

#include <cstdint>
#include <map>
#include <vector>

// Registered under this name in the named-record namespace.
constexpr uint64_t kDataRecordRegistryName = 0x7d1253bf75f83ece;

struct DataRecordTable {
    int32_t count;
    const uint64_t* keys;  // sorted, unsigned
    void* const* records;  // parallel to keys
};

struct DataRecordRegistry {
    const DataRecordTable* keyedTable;                 // null when the registry has none
    const DataRecordTable* typeTable = nullptr;        // the character type records, by type key
    const DataRecordTable* sightGridTable = nullptr;   // the sight-profile grids, by sight key
    const DataRecordTable* secondTable = nullptr;      // secondary definitions and loadouts
    const DataRecordTable* itemTable = nullptr;        // item definitions, by item key
    const DataRecordTable* itemRecordTable = nullptr;  // the item records types name
    const DataRecordTable* cueTable = nullptr;         // cue records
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
}  // namespace GameDataRecords

// The records of one table of the game's registry, filed by key. Map nodes keep each record
// where it is while others are filed; the sorted table is rebuilt on every change.
template <typename Stored>
struct FiledRecordTable {
    std::map<uint64_t, Stored> stored;
    std::vector<uint64_t> keys;
    std::vector<void*> records;
    DataRecordTable table{};

    // Rebuilds the table, each key's record given by `recordOf` (Stored&) -> void*, and puts
    // it in the registry's `slot`.
    template <typename RecordOf>
    void Rebuild(const DataRecordTable* DataRecordRegistry::*slot, RecordOf recordOf) {
        keys.clear();
        records.clear();
        for (auto& [key, entry] : stored) {
            keys.push_back(key);
            records.push_back(recordOf(entry));
        }
        table = {static_cast<int32_t>(keys.size()), keys.data(), records.data()};
        GameDataRecords::Registry()->*slot = &table;
        GameDataRecords::Refresh();
    }
};
