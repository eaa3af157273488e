#pragma once

// Records sorted by a 64-bit key, compared as unsigned numbers, with unique keys: the vector
// many subsystems keep their keyed values in.

#include <cstdint>

#include "engine/world/messages.h"

struct SortedKeyRecord {
    uint64_t key;
    TypedValue value;
};
static_assert(sizeof(SortedKeyRecord) == 24);

struct SortedKeyInsertResult {
    SortedKeyRecord* record;
    bool inPlace;
};

struct SortedKeyVector {
    SortedKeyRecord* data;
    uint64_t capacity;
    uint64_t count;

    // Overwrites the value under the key, or inserts the record at its sorted place. A full
    // vector grows first; the result then points one past the last record and says false.
    static SortedKeyInsertResult* InsertOrAssign(SortedKeyVector* vector, SortedKeyInsertResult* out,
                                                 const SortedKeyRecord& record);
    // The record under the key, or null.
    static SortedKeyRecord* Find(SortedKeyVector* vector, uint64_t key);
    // Gives the storage back to the current heap, which must be the one it grew from.
    static void Free(SortedKeyVector* vector);
};
