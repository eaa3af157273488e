/*
 * Fills a slot record with its defaults and hands out the slot table, which is owned by the
 * snapshot sources, so both names reach the same memory.
 */
#include "engine/render/hazard_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/render/snapshot_sources.h"

HazardRecord* HazardRecord::Init(HazardRecord* record) {
    static constexpr float kParameters[kParameterCount] = {5.0f, 1.0f, 8.0f, 3.0f, 0.3f, 1.0f, -1.0f};
    // Clears padding as well as fields, and must come first because the nonzero defaults are
    // written over it.
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    record->weights[0] = 1.0f;
    record->enabled = 1;
    std::copy(std::begin(kParameters), std::end(kParameters), record->parameters);
    return record;
}

HazardRecord* GetHazardTable() {
    return GetSnapshotSources()->lightSlots;
}
