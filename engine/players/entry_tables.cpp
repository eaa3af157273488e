/*
 * Publishes two table pointers and keeps a locked map of levels by entity address and entry id.
 * The tables are not copied, so they must stay alive while set. Lookups scan the table passed to
 * them, not the one that was set.
 */
#include "engine/players/entry_tables.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

const EntryTableA* g_tableA = nullptr;
const EntryTableB* g_tableB = nullptr;

struct Levels {
    std::mutex lock;
    std::map<std::pair<const WorldEntity*, uint64_t>, int32_t> byEntry;
};

Levels& TheLevels() {
    // Allocated once and never deleted, so the map stays usable even while other statics are
    // destroyed at exit.
    static auto* levels = new Levels;
    return *levels;
}

}  // namespace

const EntryTableA* EntryTableA::Get() {
    return g_tableA;
}

void EntryTableA::Set(const EntryTableA* table) {
    g_tableA = table;
}

const EntryTableB* EntryTableB::Get() {
    return g_tableB;
}

void EntryTableB::Set(const EntryTableB* table) {
    g_tableB = table;
}

const EntryTableB::Key* EntryTableB::Find(const EntryTableB* table, uint64_t key) {
    // Null is tested before count is read, so a null table finds nothing; with duplicate keys the
    // first wins.
    for (int32_t i = 0; table != nullptr && i < table->count; ++i)
        if (table->keys[i].key == key) return &table->keys[i];
    return nullptr;
}

// A null result can mean no such key, no such entry, or an entry without a level record.
const EntryLevelRecord* EntryTableB::GetLevelRecord(const EntryTableB* table, uint64_t key,
                                                    uint64_t entryId) {
    const Key* found = Find(table, key);
    for (int32_t i = 0; found != nullptr && i < found->entryCount; ++i)
        if (found->entries[i].entryId == entryId) return found->entries[i].level;
    return nullptr;
}

namespace Entity {

void SetEntryLevel(const WorldEntity* entity, uint64_t entryId, int32_t level) {
    if (entity == nullptr) return;
    Levels& levels = TheLevels();
    const std::lock_guard hold(levels.lock);
    levels.byEntry[{entity, entryId}] = level;
}

int32_t GetEntryLevel(const WorldEntity* entity, uint64_t entryId) {
    Levels& levels = TheLevels();
    const std::lock_guard hold(levels.lock);
    // Unlike operator[], find adds no row when an unset level is read.
    const auto found = levels.byEntry.find({entity, entryId});
    return found != levels.byEntry.end() ? found->second : 0;
}

void ResetEntryLevels() {
    Levels& levels = TheLevels();
    const std::lock_guard hold(levels.lock);
    levels.byEntry.clear();
}

}  // namespace Entity
