#include "engine/data/name_key_table.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_tableMutex;
std::unordered_map<uint64_t, const NameKeyTable*> g_tables;

}  // namespace

void NameRegistry::RegisterTable(uint64_t key, const NameKeyTable* table) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (table == nullptr) {
        g_tables.erase(key);
        return;
    }
    g_tables[key] = table;
}

const NameKeyTable* NameRegistry::Find(uint64_t key) {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    const auto found = g_tables.find(key);
    return found != g_tables.end() ? found->second : nullptr;
}

const void* NameRegistry::Get(const NameKeyTable* table, uint64_t key) {
    if (table == nullptr || table->count <= 0) return nullptr;
    const uint64_t* end = table->keys + table->count;
    const uint64_t* at = std::lower_bound(table->keys, end, key);
    if (at == end || *at != key) return nullptr;
    return table->records[at - table->keys];
}

void NameRegistry::ResetTables() {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    g_tables.clear();
}
