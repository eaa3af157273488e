#pragma once

// Navigation state kept inside the world entity manager: the path store's record pools and
// the area-membership counters.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/slot_pool.h"

struct PathStore {
    static constexpr uint64_t kRecordsPerPool = 1024;
    static constexpr uint64_t kRecordSizes[3] = {16, 64, 1024};
    static constexpr int32_t kHeapTag = 94;

    Mutex lock;
    uint64_t word;
    SlotPool pools[3];

    static void Construct(PathStore* store);
    // Under the store's mutex gives each pool its 1024 records.
    static void Init(PathStore* store);
    // Takes and releases the mutex, so no path request is mid-way when the world resets.
    static void Reset(PathStore* store);
    // Gives the pools' records back; the program keeps its store, tests release theirs.
    static void Release(PathStore* store);
};

struct AreaRecordCounters {
    uint64_t word64;
    uint32_t word32;

    static void Clear(AreaRecordCounters* counters);
};
