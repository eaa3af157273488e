/*
 * Looks up two small unsorted arrays by linear search, one of integers by key and one of floats by
 * id. Setters overwrite a match or append at the count. Nothing here locks, so callers must not
 * write while others read.
 */
#include "engine/animation/rig_config.h"

RigConfig* RigConfig::Get() {
    // Static storage starts zeroed, so both counts are 0 and the table begins empty.
    static RigConfig table{};
    return &table;
}

int32_t RigConfig::GetInt(const RigConfig* table, uint64_t key) {
    for (uint32_t i = 0; i < table->intCount; ++i) {
        if (table->ints[i].key == key) return table->ints[i].value;
    }
    // A stored -1 reads the same as a missing key.
    return kNoValue;
}

const RigConfig::Record* RigConfig::GetRecord(const RigConfig* table, int32_t id) {
    for (uint32_t i = 0; i < table->recordCount; ++i) {
        if (table->records[i].id == id) return &table->records[i];
    }
    return nullptr;
}

bool RigConfig::SetInt(RigConfig* table, uint64_t key, int32_t value) {
    for (uint32_t i = 0; i < table->intCount; ++i) {
        if (table->ints[i].key != key) continue;
        table->ints[i].value = value;
        return true;
    }
    // Reached only for a new key, so a table of 16 entries can still have them updated.
    if (table->intCount == kMaxEntries) return false;
    table->ints[table->intCount++] = {key, value};
    return true;
}

bool RigConfig::SetRecord(RigConfig* table, int32_t id, float value) {
    for (uint32_t i = 0; i < table->recordCount; ++i) {
        if (table->records[i].id != id) continue;
        table->records[i].value = value;
        return true;
    }
    if (table->recordCount == kMaxEntries) return false;
    table->records[table->recordCount++] = {id, value};
    return true;
}
