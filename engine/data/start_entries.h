#pragma once

// The engine's table of start entries. Entries are found by key hash, in a first search or
// in the second search (entries added with `second` set); starting one records the value.

#include <cstdint>

struct EngineEntry {
    uint64_t key;
    bool second;
    int32_t starts;
    uint64_t lastValue;  // 0: started plainly
    bool keyed;          // the last start was given a key (which may hash to 0)
};
// The engine's start records: two entry keys, each with its value.
struct EngineStartRecords {
    uint64_t entryA;
    uint64_t valueA;
    uint64_t entryB;
    uint64_t valueB;
};
namespace EngineEntries {
void Add(uint64_t key, bool second = false);
EngineEntry* Find(uint64_t key, bool secondSearch);
void ResetTable();
int32_t TableResets();
void Start(EngineEntry* entry, uint64_t value);
// Starts the entry with a hashed key, whatever its value.
void StartKeyed(EngineEntry* entry, uint64_t key);
void NotifyStarted(EngineEntry* entry);
const EngineEntry* LastStarted();
EngineStartRecords* StartRecords();
// The default provider starts its entries with (key, count, two flags, a readiness test).
using ReadyTest = bool (*)();
bool HasDefaultProvider();
void SetDefaultProvider(bool present);
void StartDefault(uint64_t key, int32_t count, bool first, bool second, ReadyTest ready);
uint64_t LastDefaultKey();  // 0 when nothing started
ReadyTest LastDefaultReadyTest();
void ResetForTests();
}  // namespace EngineEntries
