/*
 * Chains caller-owned entries into 64 buckets by their object's key modulo 64, under one mutex
 * that each public function holds for its whole run. Entries are linked through their own next
 * field, so nothing is allocated.
 */
#include "events/registered_object_table.h"

#include <mutex>

namespace {

std::mutex g_mutex;
RegisteredObjectEntry* g_buckets[RegisteredObjectTable::kBucketCount] = {};

RegisteredObjectEntry** BucketOf(uint64_t key) {
    return &g_buckets[key % RegisteredObjectTable::kBucketCount];
}

}  // namespace

namespace RegisteredObjectTable {

void Add(RegisteredObjectEntry* entry) {
    const std::lock_guard hold(g_mutex);
    RegisteredObjectEntry** bucket = BucketOf(entry->object->key);
    // The newest entry goes in front, so among equal keys Find returns the one added last.
    entry->next = *bucket;
    *bucket = entry;
}

void Remove(const RegisteredObjectEntry* entry) {
    const std::lock_guard hold(g_mutex);
    // The object's key must still be the one it had at Add, or the wrong bucket is searched and
    // the entry stays linked.
    for (RegisteredObjectEntry** at = BucketOf(entry->object->key); *at != nullptr; at = &(*at)->next) {
        if (*at != entry) continue;
        *at = entry->next;
        return;
    }
}

const RegisteredObjectEntry* Find(uint64_t key) {
    const std::lock_guard hold(g_mutex);
    for (const RegisteredObjectEntry* entry = *BucketOf(key); entry != nullptr; entry = entry->next) {
        if (entry->object->key == key) return entry;
    }
    return nullptr;
}

void Reset() {
    const std::lock_guard hold(g_mutex);
    for (RegisteredObjectEntry*& bucket : g_buckets) bucket = nullptr;
}

}  // namespace RegisteredObjectTable
