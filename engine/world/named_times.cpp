/*
 * Keeps keyed times in a small array filled from the front and searched in order. A key holds its
 * slot until Clear, and telling it again overwrites its type and time.
 */
#include "engine/world/named_times.h"

const NamedTimeStore::Entry* NamedTimeStore::Find(const NamedTimeStore* store, uint64_t key) {
    for (int32_t i = 0; i < store->count; ++i)
        if (store->entries[i].key == key) return &store->entries[i];
    return nullptr;
}

bool NamedTimeStore::Tell(NamedTimeStore* store, uint64_t key, uint64_t valueType, GameTime time) {
    auto* entry = const_cast<Entry*>(Find(store, key));
    if (entry == nullptr) {
        if (store->count == kCapacity) return false;
        // With count 3, a new key takes entries[3] and count becomes 4.
        entry = &store->entries[store->count++];
        entry->key = key;
    }
    entry->valueType = valueType;
    entry->time = time;
    // A telling refused for lack of room has returned above and is not counted.
    ++store->tellings;
    return true;
}

void NamedTimeStore::Step(NamedTimeStore* store, GameTime now, int32_t mode, int32_t level) {
    store->stepTime = now;
    store->stepMode = mode;
    store->stepLevel = level;
    ++store->steps;
}
