#include "engine/data/keyed_values.h"

#include <mutex>
#include <new>

namespace {

std::mutex g_lock;
KeyedValuePost g_posts[KeyedValueChannel::kCapacity];
uint64_t g_postCount = 0;

}  // namespace

namespace KeyedValueChannel {

void Post(uint64_t key, uint64_t reference, int32_t value, float factor) {
    const std::lock_guard guard(g_lock);
    g_posts[g_postCount % kCapacity] = {key, reference, value, factor};
    ++g_postCount;
}

bool Latest(uint64_t key, KeyedValuePost* out) {
    const std::lock_guard guard(g_lock);
    const uint64_t kept = g_postCount < kCapacity ? g_postCount : kCapacity;
    for (uint64_t back = 1; back <= kept; ++back) {
        const KeyedValuePost& post = g_posts[(g_postCount - back) % kCapacity];
        if (post.key != key) continue;
        *out = post;
        return true;
    }
    return false;
}

uint64_t PostCount() {
    const std::lock_guard guard(g_lock);
    return g_postCount;
}

void Reset() {
    const std::lock_guard guard(g_lock);
    g_postCount = 0;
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
