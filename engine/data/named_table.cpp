/*
 * An open-addressing hash table over arrays the caller supplies. Insert and Find start at the
 * key's home slot and step forward until they meet the key or an unused slot. Both must probe in
 * the same order, or Find would miss what Insert placed. Init comes first, as it clears the used
 * bytes both depend on.
 */
#include "engine/data/named_table.h"

#include <cstring>

namespace {

// The capacity must not be 0 here, so callers test it first. With 8 slots, key 21 starts at slot
// 5.
uint32_t Home(const NamedTable* table, uint64_t key) {
    return static_cast<uint32_t>(key % table->capacity);
}

}  // namespace

void NamedTable::Init(NamedTable* table, uint32_t capacity, uint8_t* used, uint64_t* keys, void** entries) {
    table->capacity = capacity;
    table->used = used;
    table->keys = keys;
    table->entries = entries;
    if (capacity == 0) return;
    std::memset(used, 0, capacity);
    std::memset(keys, 0, capacity * sizeof(uint64_t));
    std::memset(static_cast<void*>(entries), 0, capacity * sizeof(void*));
}

bool NamedTable::Insert(NamedTable* table, uint64_t key, void* entry) {
    if (table->capacity == 0) return false;
    uint32_t slot = Home(table, key);
    // The probe limit ends the search in a full table, which has no unused slot to stop at.
    for (uint32_t probe = 0; probe < table->capacity; ++probe) {
        if (table->used[slot] == 0 || table->keys[slot] == key) {
            table->used[slot] = 1;
            table->keys[slot] = key;
            table->entries[slot] = entry;
            return true;
        }
        slot = slot + 1 == table->capacity ? 0 : slot + 1;
    }
    return false;
}

void* NamedTable::Find(const NamedTable* table, uint64_t key) {
    if (table == nullptr || table->capacity == 0) return nullptr;
    uint32_t slot = Home(table, key);
    // Slots are never emptied one by one, so the first unused slot ends the search.
    for (uint32_t probe = 0; probe < table->capacity && table->used[slot] != 0; ++probe) {
        if (table->keys[slot] == key) return table->entries[slot];
        slot = slot + 1 == table->capacity ? 0 : slot + 1;
    }
    return nullptr;
}

uint32_t NamedTable::Count(const NamedTable* table) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < table->capacity; ++i) count += table->used[i] != 0 ? 1 : 0;
    return count;
}
