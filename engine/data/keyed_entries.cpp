/*
 * Keeps a flat list that Add fills with unbound entries and the bind calls then point at values. A
 * key must be added before it can be bound; adding it again changes nothing, while binding it
 * again replaces the pointer.
 */
#include "engine/data/keyed_entries.h"

#include <vector>

namespace {
struct KeyedEntry {
    uint64_t key;
    uint32_t* value;
};
std::vector<KeyedEntry> g_keyedEntries;

// The result is good only until the next Add, which may move the vector's storage.
KeyedEntry* KeyedEntryOf(uint64_t key) {
    for (KeyedEntry& entry : g_keyedEntries) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}
}  // namespace

namespace EngineKeyedEntries {

void Add(uint64_t key) {
    if (KeyedEntryOf(key) == nullptr) g_keyedEntries.push_back(KeyedEntry{key, nullptr});
}

bool BindPair(uint64_t keyA, uint64_t keyB, uint32_t* value) {
    KeyedEntry* a = KeyedEntryOf(keyA);
    KeyedEntry* b = KeyedEntryOf(keyB);
    if (a == nullptr || b == nullptr) return false;
    // Written only once both keys are found, so a missing one leaves the other's binding as it
    // was.
    a->value = value;
    b->value = value;
    return true;
}

bool Bind(uint64_t key, uint32_t* value) {
    KeyedEntry* entry = KeyedEntryOf(key);
    if (entry == nullptr) return false;
    entry->value = value;
    return true;
}

uint32_t* BoundValue(uint64_t key) {
    KeyedEntry* entry = KeyedEntryOf(key);
    return entry != nullptr ? entry->value : nullptr;
}

void ResetForTests() {
    g_keyedEntries.clear();
}

}  // namespace EngineKeyedEntries
