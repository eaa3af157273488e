#include "navigation/sight/sight_profile.h"

#include "tasks/data_record_registry.h"

const SightProfile* VariantRecord::Get(const VariantRecord* record, int32_t row, int32_t column) {
    if (record == nullptr) return nullptr;
    if (row < 1 || row > 3) row = 0;
    if (column < 0 || column >= kColumns) return nullptr;
    return record->profiles[row][column];
}

const VariantRecord* FindVariantRecordIn(const DataRecordTable* table, uint64_t key) {
    if (table == nullptr || table->count <= 0) return nullptr;
    int64_t lo = 0;
    int64_t hi = table->count - 1;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const uint64_t at = table->keys[mid];
        if (at == key) return static_cast<const VariantRecord*>(table->records[mid]);
        if (at < key) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return nullptr;
}

const VariantRecord* FindVariantRecord(uint64_t key) {
    const DataRecordRegistry* registry = GetDataRecordRegistry();
    return registry != nullptr ? FindVariantRecordIn(registry->sightGridTable, key) : nullptr;
}
