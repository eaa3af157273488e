/*
 * Halves the range of sorted keys until the key is met or the range is empty; an empty table
 * starts with high at -1 and skips the loop.
 */
#include "engine/data/keyed_record_store.h"

void* KeyedRecordTable::Find(const KeyedRecordTable* table, uint64_t key) {
    if (table == nullptr) return nullptr;
    int32_t low = 0;
    int32_t high = table->count - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint64_t at = table->keys[middle];
        if (at == key) return table->records[middle];
        if (at < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}
