/*
 * Keeps the start entries in one process-wide vector and records what was last started, for
 * callers to query. A caller adds entries, finds one, starts it through the returned pointer and
 * then reports it with NotifyStarted, which neither start function does itself. The default
 * provider's start touches no entry; it only notes its key and readiness test.
 */
#include "engine/data/start_entries.h"

#include <vector>

namespace {
std::vector<EngineEntry> g_entries;
int32_t g_tableResets = 0;
const EngineEntry* g_lastStarted = nullptr;
EngineStartRecords g_startRecords = {};
bool g_defaultProvider = false;
uint64_t g_lastDefaultKey = 0;
EngineEntries::ReadyTest g_lastReadyTest = nullptr;
}  // namespace

namespace EngineEntries {

void Add(uint64_t key, bool second) {
    // Growing the vector can move the entries, so pointers from Find or LastStarted must not be
    // kept across an Add.
    g_entries.push_back(EngineEntry{key, second, 0, 0, false});
}

EngineEntry* Find(uint64_t key, bool secondSearch) {
    for (EngineEntry& entry : g_entries) {
        if (entry.key == key && entry.second == secondSearch) return &entry;
    }
    return nullptr;
}

void ResetTable() {
    // Counts the call only; the entries and their start counts stay.
    ++g_tableResets;
}

int32_t TableResets() {
    return g_tableResets;
}

void Start(EngineEntry* entry, uint64_t value) {
    ++entry->starts;
    entry->lastValue = value;
    entry->keyed = value != 0;
}

void StartKeyed(EngineEntry* entry, uint64_t key) {
    ++entry->starts;
    entry->lastValue = key;
    // Set outright because a key may hash to 0, which Start would record as a plain start.
    entry->keyed = true;
}

void NotifyStarted(EngineEntry* entry) {
    g_lastStarted = entry;
}

const EngineEntry* LastStarted() {
    return g_lastStarted;
}

EngineStartRecords* StartRecords() {
    return &g_startRecords;
}

bool HasDefaultProvider() {
    return g_defaultProvider;
}

void SetDefaultProvider(bool present) {
    g_defaultProvider = present;
}

void StartDefault(uint64_t key, int32_t, bool, bool, ReadyTest ready) {
    g_lastDefaultKey = key;
    g_lastReadyTest = ready;
}

uint64_t LastDefaultKey() {
    return g_lastDefaultKey;
}

ReadyTest LastDefaultReadyTest() {
    return g_lastReadyTest;
}

void ResetForTests() {
    g_entries.clear();
    g_tableResets = 0;
    g_lastStarted = nullptr;
    g_startRecords = {};
    g_defaultProvider = false;
    g_lastDefaultKey = 0;
    g_lastReadyTest = nullptr;
}

}  // namespace EngineEntries
