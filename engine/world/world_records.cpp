/*
 * Holds five process-wide records that start zeroed and note what their set-up, reset and
 * tear-down calls did. Four are plain numbers; the global record also owns a slot pool, taken in
 * its SetUp and given back in its Release.
 */
#include "engine/world/world_records.h"

#include "engine/memory/memory.h"

namespace {

EngineWorldTable g_table{};
EngineWorldState g_state{};
EngineWorldList g_list{};
EngineGlobalWorldRecord g_global{};
EngineWorldSync g_sync{};

// The global world record's pool lives in the world heap with the other world pools.
constexpr HeapTag kGlobalRecordTag{94, 0};
constexpr uint32_t kGlobalRecordAlignment = 16;

}  // namespace

// The resets count is left alone, so it runs on through repeated set-ups.
void EngineWorldTable::SetUp(EngineWorldTable* table, uint32_t capacity, uint32_t flags) {
    table->capacity = capacity;
    table->flags = flags;
    table->count = 0;
}

void EngineWorldTable::Reset(EngineWorldTable* table) {
    table->count = 0;
    ++table->resets;
}

void EngineWorldState::SetUp(EngineWorldState* state) {
    state->live = 1;
    ++state->setUps;
}

void EngineWorldState::TearDown(EngineWorldState* state) {
    state->live = 0;
    ++state->tearDowns;
}

void EngineWorldList::SetUp(EngineWorldList* list, uint32_t capacity) {
    list->capacity = capacity;
    list->count = 0;
}

void EngineGlobalWorldRecord::SetUp(EngineGlobalWorldRecord* record) {
    // A non-null base marks a pool already made, so a second call leaves its records in place.
    if (record->pool.base != nullptr) return;
    // 32 records of 64 bytes, 2048 bytes in all; 64 is a multiple of the alignment of 16.
    SlotPool::Init(&record->pool, kRecordCapacity, kRecordSize, &kGlobalRecordTag, kGlobalRecordAlignment);
}

void EngineGlobalWorldRecord::Release(EngineGlobalWorldRecord* record) {
    SlotPool::Destroy(&record->pool);
    record->word = 0;
    record->count = 0;
}

void EngineWorldSync::Reset(EngineWorldSync* sync) {
    sync->word = 0;
    ++sync->resets;
}

EngineWorldTable* GetEngineWorldTable() {
    return &g_table;
}
EngineWorldState* GetEngineWorldState() {
    return &g_state;
}
EngineWorldList* GetEngineWorldList() {
    return &g_list;
}
EngineGlobalWorldRecord* GetEngineGlobalWorldRecord() {
    return &g_global;
}
EngineWorldSync* GetEngineWorldSync() {
    return &g_sync;
}

void ResetEngineWorldRecords() {
    // Goes through Release because this record owns memory; assigning an empty value, as for the
    // others, would drop the pool's pointer without freeing it.
    EngineGlobalWorldRecord::Release(&g_global);
    g_table = {};
    g_state = {};
    g_list = {};
    g_sync = {};
}
