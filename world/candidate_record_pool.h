#pragma once

// The pool of candidate records the target selection fills per character: one static
// record holding a slot pool of 128 records and two words, set up with the world.

#include <cstdint>

#include "engine/world/slot_pool.h"

struct CandidateRecordPool {
    static constexpr uint32_t kCapacity = 128;
    static constexpr uint64_t kRecordSize = 1104;

    SlotPool pool;
    int32_t count;
    int32_t word;

    // count := 0; gives the pool its 128 records (a pool that has them keeps them).
    static void Init(CandidateRecordPool* record);
    // count := 0; frees the pool's records.
    static void Destroy(CandidateRecordPool* record);
};

// The process-wide record; static initialisation leaves its pool empty and its words zero.
CandidateRecordPool* GetCandidateRecordPool();
