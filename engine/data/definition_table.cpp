/*
 * Files definition records and child lists in two maps under one lock, both keyed by the
 * definition's key. The maps store the callers' pointers and copy nothing, so child lists, like
 * records, must outlive their filing, and Reset frees neither. The two are independent: a key may
 * have children without having a record.
 */
#include "engine/data/definition_table.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Table {
    std::mutex lock;
    std::unordered_map<uint64_t, const DefinitionRecord*> records;
    std::unordered_map<uint64_t, const DefinitionChildList*> children;
};

Table& GetTable() {
    static Table table;
    return table;
}

}  // namespace

namespace DefinitionTable {

void File(const DefinitionRecord* record) {
    // Key 0 is refused here and in Find, so it can stand for no definition.
    if (record == nullptr || record->key == 0) return;
    Table& table = GetTable();
    const std::lock_guard hold(table.lock);
    table.records[record->key] = record;
}

const DefinitionRecord* Find(uint64_t key) {
    if (key == 0) return nullptr;
    Table& table = GetTable();
    const std::lock_guard hold(table.lock);
    const auto found = table.records.find(key);
    return found != table.records.end() ? found->second : nullptr;
}

const char* NameText(const DefinitionRecord* record) {
    return record != nullptr && record->name != nullptr ? record->name->text : nullptr;
}

const DefinitionChildList* FindChildren(uint64_t key) {
    Table& table = GetTable();
    const std::lock_guard hold(table.lock);
    const auto found = table.children.find(key);
    return found != table.children.end() ? found->second : nullptr;
}

void FileChildren(uint64_t key, const DefinitionChildList* children) {
    Table& table = GetTable();
    const std::lock_guard hold(table.lock);
    // Filing null removes the key's list, so a stored list is never null and a null from
    // FindChildren means none is filed.
    if (children == nullptr) {
        table.children.erase(key);
        return;
    }
    table.children[key] = children;
}

void Reset() {
    Table& table = GetTable();
    const std::lock_guard hold(table.lock);
    table.records.clear();
    table.children.clear();
}

}  // namespace DefinitionTable
