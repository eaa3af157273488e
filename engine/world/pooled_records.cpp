/*
 * Hands out records from one fixed-size pool and takes them back, with a single mutex guarding the
 * record contents. A non-zero generation marks a record as taken: Create scans for a zero one,
 * Release blanks the record, and Resolve compares the generation a handle remembers with the one
 * stored now.
 */
#include "engine/world/pooled_records.h"

#include <mutex>

namespace {

std::mutex g_mutex;

RecordPool& ThePool() {
    static RecordPool* pool = new RecordPool;
    return *pool;
}

}  // namespace

namespace PooledRecords {

RecordPool* GetPool() {
    return &ThePool();
}

PooledRecord* Create(uint64_t typeHash) {
    const std::lock_guard guard(g_mutex);
    RecordPool& pool = ThePool();
    for (PooledRecord& record : pool.records) {
        if (record.generation != 0) continue;
        record = PooledRecord{typeHash, pool.nextGeneration, 0, 0};
        // Wraps from INT32_MAX to 1, because 0 means free and overflowing a signed integer is
        // undefined.
        pool.nextGeneration = pool.nextGeneration == INT32_MAX ? 1 : pool.nextGeneration + 1;
        ++pool.live;
        return &record;
    }
    return nullptr;
}

void Release(PooledRecord* record) {
    if (record == nullptr) return;
    const std::lock_guard guard(g_mutex);
    if (record->generation == 0) return;
    *record = PooledRecord{};
    --ThePool().live;
}

PooledRecord* Resolve(const RecordPool* pool, uint32_t offset, int32_t generation) {
    if (pool == nullptr || generation == 0) return nullptr;
    // With 32-byte records, offset 64 is record 2, 40 falls inside a record and 8192 is one past
    // the last.
    if (offset % sizeof(PooledRecord) != 0 || offset / sizeof(PooledRecord) >= RecordPool::kCapacity)
        return nullptr;
    const std::lock_guard guard(g_mutex);
    PooledRecord* record = const_cast<PooledRecord*>(&pool->records[offset / sizeof(PooledRecord)]);
    return record->generation == generation ? record : nullptr;
}

int32_t LiveCount() {
    const std::lock_guard guard(g_mutex);
    return ThePool().live;
}

void Reset() {
    const std::lock_guard guard(g_mutex);
    RecordPool& pool = ThePool();
    for (PooledRecord& record : pool.records) record = PooledRecord{};
    // nextGeneration is left alone, so records made after a reset do not start again at
    // generations that old handles may still hold.
    pool.live = 0;
}

}  // namespace PooledRecords
