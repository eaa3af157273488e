#pragma once

// The per-frame query batch: game code reserves query records during a frame, the batch
// hands them to the render side once per frame and the results are read one frame later
// through the index the reservation gave.

#include <cstdint>

#include "engine/sync.h"

struct JobCounter;

struct QueryBatch {
    static constexpr int32_t kCapacity = 3000;
    static constexpr int32_t kRecordBytes = 36;
    static constexpr int32_t kResultBytes = 20;
    static constexpr int32_t kResultHeap = 109;
    static constexpr int32_t kRecordHeap = 116;

    void* passHandles[4];
    int64_t submitFrame;   // -1 when no batch is pending
    int64_t expectedTick;  // service 1's second frame count at submission plus 1
    JobCounter* copyCounter;
    uint8_t* resultStorage;  // kCapacity results, allocated once
    uint8_t* results;        // resultStorage once a copy has finished, else null
    uint8_t* records;        // this frame's input records, null outside a frame
    int32_t count;           // reserved this frame; may grow past kCapacity
    Mutex countMutex;
    uint64_t firstWaitValue;  // the render side's first wait value, captured at set-up

    // Once, from the game build: the result block and an empty batch.
    static void Init(QueryBatch* batch);
    // n consecutive records and their first index, or null and -1 when no frame is open or
    // they would pass the capacity; the count grows either way.
    static uint8_t* Reserve(QueryBatch* batch, int32_t n, int32_t* firstIndex);
    // The result of index i from the last finished copy, or null.
    static const uint8_t* GetResult(const QueryBatch* batch, int32_t index);
    // Gives the result block back.
    static void Release(QueryBatch* batch);
};

// The batch the game build sets up.
QueryBatch* GetQueryBatch();
