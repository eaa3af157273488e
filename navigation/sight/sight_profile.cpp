/*
 * Resolves a key to its grid through the registry's table, and a row and column of a grid to a
 * profile.
 */
#include "navigation/sight/sight_profile.h"

#include "tasks/data_record_registry.h"

const SightProfile* VariantRecord::Get(const VariantRecord* record, int32_t row, int32_t column) {
    if (record == nullptr) return nullptr;
    if (row < 1 || row > 3) row = 0;
    if (column < 0 || column >= kColumns) return nullptr;
    return record->profiles[row][column];
}

const VariantRecord* FindVariantRecordIn(const KeyedRecordTable* table, uint64_t key) {
    return static_cast<const VariantRecord*>(KeyedRecordTable::Find(table, key));
}

const VariantRecord* FindVariantRecord(uint64_t key) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    // A null registry gives the same answer as an absent key, so callers need one test.
    return registry != nullptr ? FindVariantRecordIn(registry->sightGridTable, key) : nullptr;
}
