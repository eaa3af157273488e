/*
 * Keeps collections in a fixed table filled front to back and found by linear search over their
 * keys. Open hands out pointers into that table, which stay put while further keys are added.
 */
#include "engine/points/keyed_collection.h"

namespace {

KeyedCollection g_collections[KeyedCollections::kCapacity];
int32_t g_count = 0;

}  // namespace

bool KeyedCollection::Contains(const KeyedCollection* collection, uint64_t id, int32_t tag) {
    for (int32_t i = 0; i < collection->count; ++i) {
        if (collection->entries[i].id == id && collection->entries[i].tag == tag) return true;
    }
    return false;
}

bool KeyedCollection::Add(KeyedCollection* collection, uint64_t id, int32_t tag) {
    if (collection->count >= kCapacity) return false;
    // Duplicates are not checked: adding the same pair twice uses two slots.
    collection->entries[collection->count++] = Entry{id, tag};
    return true;
}

KeyedCollection* KeyedCollections::Open(uint64_t key, bool create) {
    if (key == 0) return nullptr;
    for (int32_t i = 0; i < g_count; ++i) {
        if (g_collections[i].key == key) return &g_collections[i];
    }
    if (!create || g_count >= kCapacity) return nullptr;
    KeyedCollection* made = &g_collections[g_count++];
    *made = KeyedCollection{};
    made->key = key;
    return made;
}

void KeyedCollections::Reset() {
    // Old contents stay until Open clears a slot for its next key.
    g_count = 0;
}
