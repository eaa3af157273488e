#include "engine/data/definition_table.h"

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// A record filed from data, with the storage its pointers name.
struct OwnedDefinition {
    std::string text;
    DefinitionNameRecord name;
    DefinitionRecord record;
};

struct Table {
    std::mutex lock;
    std::unordered_map<uint64_t, const DefinitionRecord*> records;
    std::list<OwnedDefinition> owned;
};

Table& GetTable() {
    static Table table;
    return table;
}

}  // namespace

namespace DefinitionTable {

void File(const DefinitionRecord* record) {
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

bool AddFromData(uint64_t key, const char* name) {
    if (key == 0) return false;
    Table& table = GetTable();
    const std::lock_guard hold(table.lock);
    OwnedDefinition& added = table.owned.emplace_back();
    added.text = name != nullptr ? name : "";
    added.name.text = added.text.c_str();
    added.record = {key, name != nullptr ? &added.name : nullptr};
    table.records[key] = &added.record;
    return true;
}

void Reset() {
    Table& table = GetTable();
    const std::lock_guard hold(table.lock);
    table.records.clear();
    table.owned.clear();
}

}  // namespace DefinitionTable
