#pragma once

// The engine's render command context, headless: it records one compute pass and, when
// submitted, runs the pass's program over the dispatched records, makes the recorded copy
// into its readback buffer and signals its counter, as a finished GPU submission would.

#include <cstddef>
#include <cstdint>

#include "engine/render/query_passes.h"

struct JobCounter;

// The render side's values the game captures at set-up.
namespace EngineRender {
// The first wait value of the render side's wait entries.
uint64_t FirstWaitValue();
}  // namespace EngineRender

// A render wait entry: the render side waits for the value before it reuses the buffer.
struct RenderWaitEntry {
    uint64_t value;
    const void* buffer;
};

struct RenderCommandContext {
    static constexpr int32_t kMaxWaitEntries = 4;
    static constexpr int32_t kBufferStateCopySource = 2048;

    // Gives the context output and readback buffers of `bytes` each; false when out of memory.
    static bool CreateBuffers(RenderCommandContext* context, size_t bytes);
    static void ReleaseBuffers(RenderCommandContext* context);

    static void BeginPass(RenderCommandContext* context, uint64_t waitValue, void* frameRecord,
                          int32_t capacity, int32_t heapId, int32_t zero);
    static void SetPipeline(RenderCommandContext* context, const ComputePassObject* pass);
    static void BindInput(RenderCommandContext* context, const void* records, uint32_t stride,
                          uint32_t count);
    static void BindConstants(RenderCommandContext* context, const void* constants, size_t bytes);
    static void Dispatch(RenderCommandContext* context, uint32_t x, uint32_t y, uint32_t z);
    static void Transition(RenderCommandContext* context, int32_t from, int32_t to);
    static void CopyOutputToReadback(RenderCommandContext* context, size_t bytes);
    // A new counter that the context signals when its submitted work completes.
    static JobCounter* NewSignalCounter(RenderCommandContext* context);
    static void Submit(RenderCommandContext* context, uint8_t queue);
    static void AddWaitEntry(RenderCommandContext* context, uint64_t value, const void* buffer);

    uint8_t* outputBuffer;
    uint8_t* readbackBuffer;  // mapped: readable by the game once the work completed
    size_t bufferBytes;
    uint64_t waitValue;
    void* frameRecord;
    const ComputePassObject* pipeline;
    const void* input;
    uint32_t inputStride;
    uint32_t inputCount;
    const void* constants;
    size_t constantBytes;
    uint32_t groups[3];
    int32_t outputState;
    size_t copyBytes;
    JobCounter* signalCounter;
    int32_t submits;
    RenderWaitEntry waitEntries[kMaxWaitEntries];
    int32_t waitEntryCount;
};
