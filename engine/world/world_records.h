#pragma once

// The engine's world-side records the world entity manager sets up and clears with each
// world: the world table (the world registry), the world-state record, the world list, the
// global world record and the world-sync record. Each is one process-wide record that keeps
// what its set-up and reset calls did, so a caller can read it back.

#include <cstdint>

#include "engine/world/slot_pool.h"

// The world registry: a table of entries set up with a capacity and a flag word.
struct EngineWorldTable {
    uint32_t capacity;
    uint32_t flags;
    uint32_t count;  // entries in use
    uint32_t resets;

    static void SetUp(EngineWorldTable* table, uint32_t capacity, uint32_t flags);
    // Empties the table; its capacity and flags stay.
    static void Reset(EngineWorldTable* table);
};

// The world-state record: live between its set-up and its tear-down.
struct EngineWorldState {
    uint8_t live;
    uint32_t setUps;
    uint32_t tearDowns;

    static void SetUp(EngineWorldState* state);
    static void TearDown(EngineWorldState* state);
};

// The world list: up to its capacity of entries.
struct EngineWorldList {
    uint32_t capacity;
    uint32_t count;

    static void SetUp(EngineWorldList* list, uint32_t capacity);
};

// The global world record: a word, a count and a pool of records. Static initialisation
// leaves it zero with an empty pool; its set-up gives the pool its records.
struct EngineGlobalWorldRecord {
    static constexpr uint32_t kRecordCapacity = 32;
    static constexpr uint64_t kRecordSize = 64;

    uint64_t word;
    uint32_t count;
    SlotPool pool;

    // Idempotent: a record already set up keeps its pool.
    static void SetUp(EngineGlobalWorldRecord* record);
    // Frees the pool and brings the record back to its static start.
    static void Release(EngineGlobalWorldRecord* record);
};

// The world-sync record: what the world keeps in step with the engine between worlds.
struct EngineWorldSync {
    uint64_t word;
    uint32_t resets;

    static void Reset(EngineWorldSync* sync);
};

EngineWorldTable* GetEngineWorldTable();
EngineWorldState* GetEngineWorldState();
EngineWorldList* GetEngineWorldList();
EngineGlobalWorldRecord* GetEngineGlobalWorldRecord();
EngineWorldSync* GetEngineWorldSync();

// Frees what the records hold and zeroes them all, so a test starts clean.
void ResetEngineWorldRecords();
