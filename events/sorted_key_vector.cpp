/*
 * Stores records in one flat array sorted by key, with a single record per key, so lookups are
 * binary searches. An insertion finds the key's place, then overwrites the value there, shifts the
 * later records up or moves everything to a larger block. Because records shift and storage moves,
 * a record pointer should not be kept across an insertion or a free.
 */
#include "events/sorted_key_vector.h"

#include <algorithm>
#include <new>

#include "engine/memory/memory.h"

namespace {

constexpr uint64_t kFirstCapacity = 8;

// Gives the first position whose key is not below the one sought. That is the count when all keys
// are smaller, so callers compare it with the count before reading the record.
uint64_t LowerBound(const SortedKeyVector* vector, uint64_t key) {
    const SortedKeyRecord* begin = vector->data;
    const auto below = [](const SortedKeyRecord& record, uint64_t k) { return record.key < k; };
    return static_cast<uint64_t>(std::lower_bound(begin, begin + vector->count, key, below) - begin);
}

// Makes room at `at`, which is below the count.
void MoveUpFrom(SortedKeyVector* vector, uint64_t at) {
    // The slot past the end is raw storage, so the last record is constructed there and the others
    // are assigned, from the top down so that none is lost. With keys 10, 20, 30 and place 1, slot
    // 3 gets 30, slot 2 gets 20 and slot 1 is free to be overwritten.
    new (&vector->data[vector->count]) SortedKeyRecord(vector->data[vector->count - 1]);
    for (uint64_t i = vector->count - 1; i > at; --i) vector->data[i] = vector->data[i - 1];
}

// Doubles the storage from the current heap and stores the record at its place. On a failed
// allocation the vector is left as it was.
void Grow(SortedKeyVector* vector, uint64_t at, const SortedKeyRecord& record) {
    const uint64_t capacity = vector->capacity > 0 ? vector->capacity * 2 : kFirstCapacity;
    auto* data = static_cast<SortedKeyRecord*>(MemAlloc(capacity * sizeof(SortedKeyRecord)));
    if (data == nullptr) return;
    for (uint64_t i = 0; i < at; ++i) new (&data[i]) SortedKeyRecord(vector->data[i]);
    new (&data[at]) SortedKeyRecord(record);
    for (uint64_t i = at; i < vector->count; ++i) new (&data[i + 1]) SortedKeyRecord(vector->data[i]);
    // Free sets the count to zero, so it is read first.
    const uint64_t count = vector->count;
    SortedKeyVector::Free(vector);
    vector->data = data;
    vector->capacity = capacity;
    vector->count = count + 1;
}

}  // namespace

SortedKeyInsertResult* SortedKeyVector::InsertOrAssign(SortedKeyVector* vector, SortedKeyInsertResult* out,
                                                       const SortedKeyRecord& record) {
    const uint64_t at = LowerBound(vector, record.key);
    if (at < vector->count && vector->data[at].key == record.key) {
        vector->data[at].value = record.value;
        *out = {&vector->data[at], true};
        return out;
    }
    if (vector->count < vector->capacity) {
        if (at == vector->count) {
            new (&vector->data[at]) SortedKeyRecord(record);
        } else {
            MoveUpFrom(vector, at);
            vector->data[at] = record;
        }
        vector->count++;
        *out = {&vector->data[at], true};
        return out;
    }
    Grow(vector, at, record);
    *out = {vector->data + vector->count, false};
    return out;
}

SortedKeyRecord* SortedKeyVector::Find(SortedKeyVector* vector, uint64_t key) {
    const uint64_t at = LowerBound(vector, key);
    return at < vector->count && vector->data[at].key == key ? &vector->data[at] : nullptr;
}

void SortedKeyVector::Free(SortedKeyVector* vector) {
    if (vector->data == nullptr) return;
    for (uint64_t i = 0; i < vector->count; ++i) vector->data[i].~SortedKeyRecord();
    // The size given back is the capacity in bytes, matching what Grow allocated, not the part in
    // use.
    MemFree(vector->data, vector->capacity * sizeof(SortedKeyRecord));
    vector->data = nullptr;
    vector->capacity = 0;
    vector->count = 0;
}
