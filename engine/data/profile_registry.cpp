/*
 * Holds the current profile record and a set of flag keys for the whole process. The record is
 * kept as an atomic pointer and not copied, so it must outlive its time as the current one. The
 * flags sit behind their own mutex and don't belong to a record: changing the current record
 * leaves them as they are.
 */
#include "engine/data/profile_registry.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {

std::atomic<const PlayerProfileRecord*> g_current{nullptr};

struct Flags {
    std::mutex mutex;
    std::set<uint64_t> on;
};

Flags& TheFlags() {
    static Flags flags;
    return flags;
}

}  // namespace

const PlayerProfileEntry* PlayerProfileRecord::FindEntry(const PlayerProfileRecord* record, uint64_t key) {
    if (record == nullptr) return nullptr;
    // Entries need no sorting; if a key is repeated, the first one wins.
    for (int32_t i = 0; i < record->entryCount; ++i) {
        if (record->entries[i].key == key) return &record->entries[i];
    }
    return nullptr;
}

namespace ProfileRegistry {

const PlayerProfileRecord* GetCurrent() {
    return g_current.load();
}

void SetCurrent(const PlayerProfileRecord* record) {
    g_current.store(record);
}

const PlayerProfileRecord* GetOwnerRecord(const PlayerProfileRecord* record) {
    return record != nullptr ? record->owner : nullptr;
}

// Reads the shared set, not the flags word inside a record.
bool TestFlag(uint64_t key) {
    Flags& flags = TheFlags();
    std::lock_guard<std::mutex> hold(flags.mutex);
    return flags.on.count(key) != 0;
}

void SetFlag(uint64_t key, bool on) {
    Flags& flags = TheFlags();
    std::lock_guard<std::mutex> hold(flags.mutex);
    if (on) {
        flags.on.insert(key);
    } else {
        flags.on.erase(key);
    }
}

void Reset() {
    g_current.store(nullptr);
    Flags& flags = TheFlags();
    std::lock_guard<std::mutex> hold(flags.mutex);
    flags.on.clear();
}

}  // namespace ProfileRegistry
