#pragma once

// The engine's keyed container of records: a fixed number of slots, each with a used byte,
// a 64-bit key and a record pointer, found by key. Its storage is the owner's; keys are
// placed by open addressing from the key's low bits, so a look-up touches few slots.

#include <cstdint>

struct NamedTable {
    uint32_t capacity;
    uint8_t* used;
    uint64_t* keys;
    void** entries;

    // Points the table at storage for `capacity` slots and empties it.
    static void Init(NamedTable* table, uint32_t capacity, uint8_t* used, uint64_t* keys, void** entries);
    // Stores the record under the key (replacing the record of a present key); false when
    // the table is full or has no slots.
    static bool Insert(NamedTable* table, uint64_t key, void* entry);
    // The record under the key, or null.
    static void* Find(const NamedTable* table, uint64_t key);
    static uint32_t Count(const NamedTable* table);
};
