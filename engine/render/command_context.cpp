/*
 * Records one compute pass as plain fields and runs it on the calling thread when submitted.
 * BeginPass resets the bindings, the setters store pointers and sizes, and Submit does the work in
 * order: program, readback copy, counter. Inputs are not copied, so bound records must stay alive
 * until Submit returns. The two buffers and the counter outlast a pass and are given up in
 * ReleaseBuffers.
 */
#include "engine/render/command_context.h"

#include <cstring>

#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"

namespace {
constexpr size_t kRenderBufferAlignment = 256;
}  // namespace

namespace EngineRender {
// Headless, the render side's queue starts at its first fence value.
uint64_t FirstWaitValue() {
    return 1;
}
}  // namespace EngineRender

// Call this on a context that holds no buffers, as the old pointers are overwritten. signalCounter
// must be null or live, because the failure path releases it too.
bool RenderCommandContext::CreateBuffers(RenderCommandContext* context, size_t bytes) {
    Allocator* heap = GetDefaultAllocator();
    context->outputBuffer = static_cast<uint8_t*>(heap->Alloc(bytes, kRenderBufferAlignment));
    context->readbackBuffer = static_cast<uint8_t*>(heap->Alloc(bytes, kRenderBufferAlignment));
    // Set before the check because ReleaseBuffers passes this size to Free when only one
    // allocation worked.
    context->bufferBytes = bytes;
    if (context->outputBuffer != nullptr && context->readbackBuffer != nullptr) return true;
    ReleaseBuffers(context);
    return false;
}

void RenderCommandContext::ReleaseBuffers(RenderCommandContext* context) {
    Allocator* heap = GetDefaultAllocator();
    if (context->outputBuffer != nullptr)
        heap->Free(context->outputBuffer, context->bufferBytes, kRenderBufferAlignment);
    if (context->readbackBuffer != nullptr)
        heap->Free(context->readbackBuffer, context->bufferBytes, kRenderBufferAlignment);
    if (context->signalCounter != nullptr) ReleaseCounter(context->signalCounter);
    // Cleared pointers make a second release do nothing.
    context->outputBuffer = nullptr;
    context->readbackBuffer = nullptr;
    context->signalCounter = nullptr;
    context->bufferBytes = 0;
}

void RenderCommandContext::BeginPass(RenderCommandContext* context, uint64_t waitValue, void* frameRecord,
                                     int32_t, int32_t, int32_t) {
    context->waitValue = waitValue;
    context->frameRecord = frameRecord;
    context->pipeline = nullptr;
    context->input = nullptr;
    context->inputCount = 0;
    context->constants = nullptr;
    context->constantBytes = 0;
    context->groups[0] = context->groups[1] = context->groups[2] = 0;
    // Differs from kBufferStateCopySource, so a pass that never transitions its output gets no
    // readback copy.
    context->outputState = 8;
    context->copyBytes = 0;
    // Entries belong to one pass, so AddWaitEntry has to come after BeginPass.
    context->waitEntryCount = 0;
}

void RenderCommandContext::SetPipeline(RenderCommandContext* context, const ComputePassObject* pass) {
    context->pipeline = pass;
}

void RenderCommandContext::BindInput(RenderCommandContext* context, const void* records, uint32_t stride,
                                     uint32_t count) {
    context->input = records;
    context->inputStride = stride;
    context->inputCount = count;
}

void RenderCommandContext::BindConstants(RenderCommandContext* context, const void* constants, size_t bytes) {
    context->constants = constants;
    context->constantBytes = bytes;
}

void RenderCommandContext::Dispatch(RenderCommandContext* context, uint32_t x, uint32_t y, uint32_t z) {
    context->groups[0] = x;
    context->groups[1] = y;
    context->groups[2] = z;
}

void RenderCommandContext::Transition(RenderCommandContext* context, int32_t, int32_t to) {
    context->outputState = to;
}

void RenderCommandContext::CopyOutputToReadback(RenderCommandContext* context, size_t bytes) {
    // Only the size is recorded here, cut to the buffer: with 4096-byte buffers, a request for
    // 5000 bytes becomes 4096.
    context->copyBytes = bytes < context->bufferBytes ? bytes : context->bufferBytes;
}

JobCounter* RenderCommandContext::NewSignalCounter(RenderCommandContext* context) {
    // The previous submission's counter has been waited for by now: its copy has ended.
    if (context->signalCounter != nullptr) ReleaseCounter(context->signalCounter);
    // Starts at 1 and Submit takes it to 0, so one counter serves one submission and must be made
    // before it.
    context->signalCounter = CreateCounter(1);
    return context->signalCounter;
}

void RenderCommandContext::Submit(RenderCommandContext* context, uint8_t) {
    ++context->submits;
    const ComputePassObject* pass = context->pipeline;
    if (pass != nullptr && context->input != nullptr && context->outputBuffer != nullptr) {
        // Groups of 64 threads; threads past the bound records do nothing.
        uint64_t threads = uint64_t{context->groups[0]} * context->groups[1] * context->groups[2] * 64;
        uint64_t count = threads < context->inputCount ? threads : context->inputCount;
        // Example: groups 3, 1, 1 give 192 threads and 150 bound records cut that to 150; a
        // 2048-byte buffer with a stride of 16 fits 128, so the program gets 128. The stride must
        // not be zero.
        uint64_t fit = context->bufferBytes / pass->outputStride;
        if (count > fit) count = fit;
        pass->program(static_cast<const uint8_t*>(context->input), context->outputBuffer,
                      static_cast<uint32_t>(count));
    }
    if (context->copyBytes > 0 && context->outputState == kBufferStateCopySource)
        std::memcpy(context->readbackBuffer, context->outputBuffer, context->copyBytes);
    // Lowered last, so whoever waits on the counter finds the readback buffer already filled.
    if (context->signalCounter != nullptr) AddToCounter(context->signalCounter, -1);
}

void RenderCommandContext::AddWaitEntry(RenderCommandContext* context, uint64_t value, const void* buffer) {
    // A fifth entry is dropped and the caller is not told.
    if (context->waitEntryCount == kMaxWaitEntries) return;
    context->waitEntries[context->waitEntryCount++] = RenderWaitEntry{value, buffer};
}
