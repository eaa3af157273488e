/*
 * Keeps two fixed arrays that map a kind to a key, filled by Add and searched linearly by Find
 * under one mutex. A table lists a kind at most once.
 */
#include "engine/world/entity_kind_tables.h"

#include <mutex>

namespace {

struct KindEntry {
    uint32_t kind;
    uint64_t key;
};

struct KindTable {
    KindEntry entries[EntityKindTables::kCapacity];
    int32_t count;
};

std::mutex g_mutex;
KindTable g_tables[EntityKindTables::kTableCount];

const KindEntry* FindIn(const KindTable& table, uint32_t kind) {
    for (int32_t i = 0; i < table.count; ++i)
        if (table.entries[i].kind == kind) return &table.entries[i];
    return nullptr;
}

}  // namespace

namespace EntityKindTables {

bool Find(uint32_t kind, uint64_t* out) {
    const std::lock_guard hold(g_mutex);
    // Table order decides: kind 7 with key 10 in table 0 and key 20 in table 1 answers 10.
    for (const KindTable& table : g_tables) {
        if (const KindEntry* entry = FindIn(table, kind)) {
            *out = entry->key;
            return true;
        }
    }
    return false;
}

bool Add(int32_t table, uint32_t kind, uint64_t key) {
    if (table < 0 || table >= kTableCount || key == 0) return false;
    const std::lock_guard hold(g_mutex);
    KindTable& t = g_tables[table];
    // Searching before the capacity test lets a listed kind get a new key even when the table is
    // full.
    for (int32_t i = 0; i < t.count; ++i) {
        if (t.entries[i].kind != kind) continue;
        t.entries[i].key = key;
        return true;
    }
    if (t.count == kCapacity) return false;
    t.entries[t.count++] = KindEntry{kind, key};
    return true;
}

void Reset() {
    const std::lock_guard hold(g_mutex);
    // Old entries may stay in memory, since nothing reads past count.
    for (KindTable& table : g_tables) table.count = 0;
}

}  // namespace EntityKindTables
