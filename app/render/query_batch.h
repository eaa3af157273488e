#pragma once

// The per-frame query batch: game code reserves query records during a frame, the batch
// hands them to the render side once per frame as one compute pass and the results are read
// one frame later through the index the reservation gave.

#include <cstdint>

#include "engine/render/command_context.h"
#include "engine/render/query_passes.h"
#include "engine/sync/sync.h"

struct FrameRecord;
struct JobCounter;

// The copy of the pass's results into the batch's result block, made by CopyBlockJob.
struct CopyBlockRecord {
    const void* source;
    void* destination;
    uint64_t size;
};
// The argument is the address of a CopyBlockRecord.
void CopyBlockJob(uint64_t argument);

// The 96 bytes of constants the pass reads.
struct QueryPassConstants {
    float scale[2];  // the engine's two pass floats, made unit length
    float pad[2];
    float values[4];
    float view[16];
};
static_assert(sizeof(QueryPassConstants) == 96);

struct QueryBatch : RenderCommandContext {
    static constexpr int32_t kCapacity = 3000;
    static constexpr int32_t kRecordBytes = 36;
    static constexpr int32_t kResultBytes = 20;
    static constexpr int32_t kResultHeap = 109;
    // Frame memory: the input records and constants of a frame, in one of two blocks taken
    // in turn by frame number, so the pass of one frame and the filling of the next never meet.
    static constexpr int32_t kFrameBlockCount = 2;
    static constexpr int32_t kCopyRecordHeap = 85;
    static_assert(sizeof(SegmentQueryRecord) == kRecordBytes && sizeof(SegmentQueryResult) == kResultBytes);

    // The input buffer, the output buffer, an optional third buffer and the pass object.
    const void* passHandles[4];
    int64_t submitFrame;   // -1 when no batch is pending
    int64_t expectedTick;  // service 1's second frame count at submission plus 1
    JobCounter* copyCounter;
    uint8_t* resultStorage;  // kCapacity results, allocated once
    uint8_t* results;        // resultStorage once a copy has finished, else null
    uint8_t* records;        // this frame's input records, null outside a frame
    int32_t count;           // reserved this frame; may grow past kCapacity
    Mutex countMutex;
    uint64_t firstWaitValue;  // the render side's first wait value, captured at set-up
    uint8_t* recordBlocks[kFrameBlockCount];
    QueryPassConstants* constantBlocks[kFrameBlockCount];

    // Once, from the game build: the result block and an empty batch.
    static void Init(QueryBatch* batch);
    // Phase 1: exposes the results of the last frame's batch and opens this frame's records
    // (none while the game is paused).
    static void BeginFrame(QueryBatch* batch);
    // n consecutive records and their first index, or null and -1 when no frame is open or
    // they would pass the capacity; the count grows either way.
    static uint8_t* Reserve(QueryBatch* batch, int32_t n, int32_t* firstIndex);
    // The result of index i from the last finished copy, or null; an index at or past the
    // capacity is a failed check.
    static const uint8_t* GetResult(const QueryBatch* batch, int32_t index);
    // Phase 4: sends this frame's records as one pass (none while switched off) and closes them.
    static void Submit(QueryBatch* batch, FrameRecord* frameRecord, uint64_t argument);
    // Waits for a copy in flight, then gives the result block and the pass buffers back.
    static void Release(QueryBatch* batch);
};

// The batch the game build sets up.
QueryBatch* GetQueryBatch();

// The debug primitives' target test that the batch's set-up stores in an engine callback
// global: true when (reference, x, y) resolves to an object whose target exists with its
// flag byte set.
bool TargetFlagTest(uint64_t reference, uint64_t ignored, uint32_t x, uint32_t y);

// The engine byte that turns submission off, and the pass floats and values the constants
// are made from.
bool IsQueryBatchOff();
void SetQueryBatchOffForTests(bool off);
struct QueryPassSettings {
    float a;
    float b;
    float minimumSquaredLength;
    float defaultScale[2];
    float values[4];
};
QueryPassSettings& GetQueryPassSettings();
