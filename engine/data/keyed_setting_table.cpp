/*
 * Works with two levels of locks: the list mutex covers finding, making and removing tables, and
 * each table's own lock covers its entries. The list mutex is released before a table pointer is
 * returned, so from then on only the table's lock guards reads and writes of its values.
 */
#include "engine/data/keyed_setting_table.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

// Tables are made at set-up or by tests and read each frame: a small list under its own lock.
struct TableList {
    std::mutex mutex;
    // Each table has its own allocation, so a growing list moves only the owning pointers and the
    // addresses handed out stay good.
    std::vector<std::unique_ptr<KeyedSettingTable>> tables;
};

TableList& Tables() {
    static TableList list;
    return list;
}

// The caller already holds the list mutex, which cannot be taken twice by one thread.
KeyedSettingTable* FindLocked(TableList& list, uint64_t id) {
    for (const auto& table : list.tables) {
        if (table->id == id) return table.get();
    }
    return nullptr;
}

}  // namespace

KeyedSettingTable* KeyedSettingTable::Find(uint64_t id) {
    TableList& list = Tables();
    std::lock_guard guard(list.mutex);
    return FindLocked(list, id);
}

KeyedSettingTable* KeyedSettingTable::FindOrCreate(uint64_t id) {
    TableList& list = Tables();
    std::lock_guard guard(list.mutex);
    // Searching and adding under one hold of the mutex keeps two threads from both making a table
    // for the same id.
    if (KeyedSettingTable* table = FindLocked(list, id)) return table;
    auto table = std::make_unique<KeyedSettingTable>();
    table->id = id;
    list.tables.push_back(std::move(table));
    return list.tables.back().get();
}

// The table is freed here, so pointers to it from earlier lookups must no longer be in use.
void KeyedSettingTable::Remove(uint64_t id) {
    TableList& list = Tables();
    std::lock_guard guard(list.mutex);
    std::erase_if(list.tables, [id](const auto& table) { return table->id == id; });
}

void KeyedSettingTable::RemoveAll() {
    TableList& list = Tables();
    std::lock_guard guard(list.mutex);
    list.tables.clear();
}

void KeyedSettingTable::Set(KeyedSettingTable* table, uint64_t key, const TypedValue& value) {
    table->lock.LockExclusive();
    auto& entries = table->entries;
    // Finds either the key's own entry or the place where it belongs, so inserting there keeps the
    // keys sorted and unique.
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const KeyedSetting& entry, uint64_t k) { return entry.key < k; });
    if (it != entries.end() && it->key == key) {
        it->value = value;
    } else {
        entries.insert(it, KeyedSetting{key, value});
    }
    table->lock.UnlockExclusive();
}

// With keys 10, 20 and 30, asking for 15 gives the entry of 20 and asking for 31 gives null, so a
// reader after an exact match must compare the key it gets back.
const KeyedSetting* KeyedSettingTable::LowerBound(const KeyedSettingTable* table, uint64_t key) {
    size_t low = 0;
    size_t high = table->entries.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (table->entries[middle].key < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low < table->entries.size() ? &table->entries[low] : nullptr;
}
