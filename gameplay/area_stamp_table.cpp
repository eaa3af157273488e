/*
 * Keeps one process-wide table, zeroed at start-up, whose entries are restamped one at a time.
 */
#include "gameplay/area_stamp_table.h"

#include "options/frame_state.h"

namespace {
AreaStampTable g_table = {};
}

void AreaStampTable::Reset(AreaStampTable* table, int32_t, int32_t index) {
    if (table == nullptr || index < 0 || index >= kCapacity) return;
    FrameState* clock = GetFrameState();
    // Without a frame state the stamp falls back to time 0.
    table->entries[index] = {0, clock != nullptr ? clock->time : 0};
}

AreaStampTable* GetAreaStampTable() {
    return &g_table;
}
