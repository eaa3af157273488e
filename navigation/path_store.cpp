/*
 * Builds, fills and destroys the three record pools of a path store, holding the store's mutex for
 * everything but construction.
 */
#include "navigation/path_store.h"

void PathStore::Construct(PathStore* store) {
    store->word = 0;
    for (SlotPool& pool : store->pools) SlotPool::Construct(&pool);
}

void PathStore::Init(PathStore* store) {
    const HeapTag tag{kHeapTag, 0};
    Mutex::Lock(&store->lock, &store->lock);
    // Pool i takes records of kRecordSizes[i], so the pools differ in record size (16, 64, 1024)
    // and not in record count.
    for (int32_t i = 0; i < 3; ++i)
        SlotPool::Init(&store->pools[i], kRecordsPerPool, kRecordSizes[i], &tag, 16);
    Mutex::Unlock(&store->lock);
}

void PathStore::Reset(PathStore* store) {
    // Nothing is done under the lock: waiting for its current holder to finish is the whole
    // effect.
    Mutex::Lock(&store->lock, &store->lock);
    Mutex::Unlock(&store->lock);
}

void PathStore::Release(PathStore* store) {
    Mutex::Lock(&store->lock, &store->lock);
    for (SlotPool& pool : store->pools) SlotPool::Destroy(&pool);
    Mutex::Unlock(&store->lock);
}

void AreaRecordCounters::Clear(AreaRecordCounters* counters) {
    counters->word32 = 0;
    counters->word64 = 0;
}
