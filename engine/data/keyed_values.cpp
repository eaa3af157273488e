/*
 * Holds two independent stores: a fixed-capacity log of posts, and a small array of heap-made
 * tables found by key. The channel functions hand straight to the log, while the table functions
 * share one mutex over the array and its count.
 */
#include "engine/data/keyed_values.h"

#include <mutex>
#include <new>

#include "engine/data/post_log.h"

namespace {

constinit PostLog<KeyedValuePost, KeyedValueChannel::kCapacity> g_posts;

}  // namespace

namespace KeyedValueChannel {

void Post(uint64_t key, uint64_t reference, int32_t value, float factor) {
    g_posts.Append({key, reference, value, factor});
}

bool Latest(uint64_t key, KeyedValuePost* out) {
    return g_posts.Latest(&KeyedValuePost::key, key, out);
}

uint64_t PostCount() {
    return g_posts.Count();
}

void Reset() {
    g_posts.Reset();
}

}  // namespace KeyedValueChannel

namespace {

struct KeyedTableSlot {
    uint64_t key;
    KeyedValueTable* table;
};

std::mutex g_tableLock;
KeyedTableSlot g_tables[KeyedValueTables::kCapacity];
int32_t g_tableCount = 0;

// Needs g_tableLock held by the caller; Create already holds it here, and std::mutex must not be
// locked twice by one thread.
KeyedValueTable* FindLocked(uint64_t key) {
    for (int32_t i = 0; i < g_tableCount; ++i) {
        if (g_tables[i].key == key) return g_tables[i].table;
    }
    return nullptr;
}

}  // namespace

namespace KeyedValueTables {

KeyedValueTable* Find(uint64_t key) {
    const std::lock_guard guard(g_tableLock);
    return FindLocked(key);
}

KeyedValueTable* Create(uint64_t key, void* records) {
    const std::lock_guard guard(g_tableLock);
    // Search and insertion share one hold of the lock, so two callers creating the same key get
    // the same table. A table already there keeps its records pointer.
    if (KeyedValueTable* table = FindLocked(key)) return table;
    if (g_tableCount == kCapacity) return nullptr;
    auto* table = new (std::nothrow) KeyedValueTable{};
    if (table == nullptr) return nullptr;
    table->records = records;
    g_tables[g_tableCount++] = {key, table};
    return table;
}

void Reset() {
    const std::lock_guard guard(g_tableLock);
    for (int32_t i = 0; i < g_tableCount; ++i) delete g_tables[i].table;
    g_tableCount = 0;
}

}  // namespace KeyedValueTables
