#pragma once

// The engine's pooled records: fixed-size records of one pool, each carrying the type hash it
// was made for, two start values and a generation that every release advances, so a handle
// kept past a release resolves to nothing.

#include <cstdint>

struct PooledRecord {
    uint64_t typeHash = 0;
    int32_t generation = 0;  // 0 while the record is free
    uint64_t value64 = 0;
    uint32_t value32 = 0;
    // The object the request names, by object id; -1 while it names none.
    int32_t objectId = -1;
};

struct RecordPool {
    static constexpr int32_t kCapacity = 256;
    PooledRecord records[kCapacity];
    int32_t live = 0;
    int32_t nextGeneration = 1;
};

namespace PooledRecords {
RecordPool* GetPool();
// A free record made for the type, or null when the pool is full.
PooledRecord* Create(uint64_t typeHash);
// Frees the record; its handles no longer resolve. Null is ignored.
void Release(PooledRecord* record);
// The live record at `offset` bytes from the pool's first record with that generation, else null.
PooledRecord* Resolve(const RecordPool* pool, uint32_t offset, int32_t generation);
int32_t LiveCount();
void Reset();
}  // namespace PooledRecords
