/*
 * Collects query records from game code during a frame, sends them to the render side as one
 * compute pass and exposes the results a frame later. BeginFrame opens one of two record blocks,
 * Reserve deals out slices of it, and Submit sends what was reserved and closes the block. A job
 * then copies the pass's output into a single result block, which the next frame's BeginFrame
 * publishes for GetResult. Init must come before these calls, and Release waits for a running copy
 * before it frees memory.
 */
#include "app/render/query_batch.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/frame/frame_record.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/render/frame.h"
#include "engine/startup/build_objects.h"
#include "options/frame_state.h"

namespace {

// Allocation and release both use these sizes: 3000 * 20 = 60000 bytes of results and 3000 * 36 =
// 108000 bytes for each record block.
constexpr size_t kResultBlockBytes = size_t{QueryBatch::kCapacity} * QueryBatch::kResultBytes;
constexpr size_t kRecordBlockBytes = size_t{QueryBatch::kCapacity} * QueryBatch::kRecordBytes;
constexpr size_t kResultAlignment = 256;
constexpr size_t kConstantAlignment = 256;
constexpr int32_t kGroupSize = 64;
constexpr uint8_t kRenderQueue = 3;
constexpr int32_t kWarningLevel = 2;

QueryBatch g_batch;
bool g_batchOff = false;
QueryPassSettings g_passSettings = {1.0f, 0.0f, 1e-12f, {1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};

// The frame number's lowest bit picks the block: frame 6 uses block 0 and frame 7 block 1, so a
// block is refilled two frames after its last use at the earliest.
int32_t FrameBlockIndex() {
    return static_cast<int32_t>(GetFrameNumber() & 1);
}

template <typename T>
T* AllocFrameBlock(size_t bytes) {
    return static_cast<T*>(GetDefaultAllocator()->Alloc(bytes, kConstantAlignment));
}

template <typename T>
void FreeFrameBlock(T** block, size_t bytes) {
    if (*block != nullptr) GetDefaultAllocator()->Free(*block, bytes, kConstantAlignment);
    *block = nullptr;
}

int64_t SecondFrameCount() {
    FrameState* frame = GetFrameState();
    return frame != nullptr ? static_cast<int64_t>(frame->steppedFrameCounter) : 0;
}

// A missing frame state counts as paused, so BeginFrame opens no records without one.
bool IsPaused() {
    FrameState* frame = GetFrameState();
    return frame == nullptr || frame->frameStepSeconds == 0.0f;
}

void FillConstants(QueryPassConstants* constants) {
    const QueryPassSettings& settings = g_passSettings;
    // With a = 3 and b = 4 the squared length is 25, the inverse 0.2 and the scale (0.6, 0.8). A
    // pair at or below the minimum takes the default scale, which avoids dividing by a length near
    // zero.
    const float squared = settings.a * settings.a + settings.b * settings.b;
    if (squared > settings.minimumSquaredLength) {
        const float inverse = 1.0f / std::sqrt(squared);
        constants->scale[0] = settings.a * inverse;
        constants->scale[1] = settings.b * inverse;
    } else {
        constants->scale[0] = settings.defaultScale[0];
        constants->scale[1] = settings.defaultScale[1];
    }
    std::memcpy(constants->values, settings.values, sizeof(constants->values));
    // Headless, the pass views the world from the origin: the identity.
    for (int32_t i = 0; i < 4; ++i) constants->view[i * 5] = 1.0f;
}

// Kicks the copy of the pass's results once the context has signalled its counter.
void StartResultCopy(QueryBatch* batch, uint32_t bytes) {
    JobCounter* signal = RenderCommandContext::NewSignalCounter(batch);
    HeapTag tag = {QueryBatch::kCopyRecordHeap, 0};
    // The job owns this record and frees it, so its size and heap tag here must match those in
    // CopyBlockJob.
    auto* record = static_cast<CopyBlockRecord*>(MemAllocTagged(sizeof(CopyBlockRecord), &tag));
    if (record == nullptr) return;
    *record = CopyBlockRecord{batch->readbackBuffer, batch->resultStorage, bytes};
    JobDescriptor descriptor = {};
    PrepareJob(&descriptor, &CopyBlockJob, reinterpret_cast<uint64_t>(record));
    AddJobPrerequisite(&descriptor, signal, 0);
    KickJob(&descriptor, 1, &batch->copyCounter, kRenderQueue, ~uint64_t{0});
}

void WaitForCopy(QueryBatch* batch) {
    if (batch->copyCounter != nullptr) WaitAndReleaseCounter(&batch->copyCounter);
}

void Send(QueryBatch* batch, FrameRecord* frameRecord) {
    // The count also includes refused reservations, so it can pass the block's end: a count of
    // 3010 sends 3000.
    const int32_t n = batch->count < QueryBatch::kCapacity ? batch->count : QueryBatch::kCapacity;
    QueryPassConstants* constants = batch->constantBlocks[FrameBlockIndex()];
    if (constants != nullptr) {
        // FillConstants writes only the diagonal of the view and leaves the padding alone.
        // Clearing first keeps values from the block's earlier use out of the rest.
        std::memset(constants, 0, sizeof(*constants));
        FillConstants(constants);
    }
    const ComputePassObject* pass = GetQueryPassObject(IsSecondQueryPassOn());
    RenderCommandContext::BeginPass(batch, batch->firstWaitValue, frameRecord, QueryBatch::kCapacity, 0, 0);
    RenderCommandContext::SetPipeline(batch, pass);
    RenderCommandContext::BindInput(batch, batch->records, QueryBatch::kRecordBytes, QueryBatch::kCapacity);
    RenderCommandContext::BindConstants(batch, constants, constants != nullptr ? sizeof(*constants) : 0);
    batch->passHandles[0] = batch->records;
    batch->passHandles[1] = batch->outputBuffer;
    batch->passHandles[3] = pass;
    // Rounds up so that a partly filled group still runs: 64 records need one group, 65 need two
    // and 3000 need 47.
    RenderCommandContext::Dispatch(batch, static_cast<uint32_t>((n + kGroupSize - 1) / kGroupSize), 1, 1);
    RenderCommandContext::Transition(batch, 8, RenderCommandContext::kBufferStateCopySource);
    // Only the sent part is copied back, 1300 bytes for 65 records. The rest of the result block
    // keeps what older copies left there.
    const uint32_t bytes = static_cast<uint32_t>(n) * QueryBatch::kResultBytes;
    RenderCommandContext::CopyOutputToReadback(batch, bytes);
    StartResultCopy(batch, bytes);
    RenderCommandContext::Submit(batch, kRenderQueue);
    RenderCommandContext::AddWaitEntry(batch, batch->firstWaitValue, batch->passHandles[0]);
    if (batch->passHandles[2] != nullptr)
        RenderCommandContext::AddWaitEntry(batch, batch->firstWaitValue, batch->passHandles[2]);
    batch->submitFrame = GetFrameNumber();
    // The copy is about to overwrite the result block, so readers get null until BeginFrame has
    // waited for it.
    batch->results = nullptr;
    batch->expectedTick = SecondFrameCount() + 1;
    if (batch->count >= QueryBatch::kCapacity + 1) {
        Log::Begin(kWarningLevel);
        Log::Printf("query batch: %d records reserved, only %d sent", batch->count, QueryBatch::kCapacity);
    }
}

}  // namespace

void CopyBlockJob(uint64_t argument) {
    const auto* record = reinterpret_cast<const CopyBlockRecord*>(argument);
    if (record->source != nullptr && record->destination != nullptr)
        std::memcpy(record->destination, record->source, record->size);
    // The record is freed even when a null address made the job skip the copy.
    HeapTag tag = {QueryBatch::kCopyRecordHeap, 0};
    MemFreeTagged(const_cast<CopyBlockRecord*>(record), sizeof(CopyBlockRecord), &tag);
}

void QueryBatch::Init(QueryBatch* batch) {
    if (batch->resultStorage != nullptr) Release(batch);  // a second build of the same process
    batch->firstWaitValue = EngineRender::FirstWaitValue();
    HeapTag tag = {kResultHeap, 0};
    batch->resultStorage =
        static_cast<uint8_t*>(MemAllocTaggedAligned(kResultBlockBytes, &tag, kResultAlignment));
    RenderCommandContext::CreateBuffers(batch, kResultBlockBytes);
    for (int32_t i = 0; i < kFrameBlockCount; ++i) {
        batch->recordBlocks[i] = AllocFrameBlock<uint8_t>(kRecordBlockBytes);
        batch->constantBlocks[i] = AllocFrameBlock<QueryPassConstants>(sizeof(QueryPassConstants));
    }
    batch->results = nullptr;
    batch->records = nullptr;
    batch->count = 0;
    batch->copyCounter = nullptr;
    batch->submitFrame = -1;
    batch->expectedTick = -1;
    EngineQueryCallbacks* callbacks = GetEngineQueryCallbacks();
    callbacks->targetFlagTest = &TargetFlagTest;
    // The frame driver's second callback: the render frame begin twin without a frame caller.
    callbacks->frameCallback = &RenderFrameBeginCallback;
}

void QueryBatch::BeginFrame(QueryBatch* batch) {
    const int64_t frame = GetFrameNumber();
    // Only the very next frame takes the results up. After a submission in frame 10, a first
    // BeginFrame in frame 12 publishes nothing, and the next Submit that sends a batch waits for
    // the old copy.
    if (batch->submitFrame != -1 && frame == batch->submitFrame + 1) {
        WaitForCopy(batch);
        batch->results = batch->resultStorage;
        batch->submitFrame = -1;
    }
    // Leaving here keeps published results readable through a pause, while the records stay closed
    // as Submit left them.
    if (IsPaused()) return;
    // Results last for one stepped frame. Sent at step 5, they are expected at step 6 and dropped
    // once an unpaused frame begins at step 7.
    if (SecondFrameCount() != batch->expectedTick) batch->results = nullptr;
    batch->records = batch->recordBlocks[FrameBlockIndex()];
    batch->count = 0;
}

uint8_t* QueryBatch::Reserve(QueryBatch* batch, int32_t n, int32_t* firstIndex) {
    // A negative count would hand out indices already given to another caller.
    if (n < 0) {
        *firstIndex = -1;
        return nullptr;
    }
    // Reading and raising the count under one lock gives concurrent callers separate ranges. The
    // records pointer is read outside it, so reservations must not overlap BeginFrame or Submit.
    batch->countMutex.Lock();
    const int32_t first = batch->count;
    // The count only reports the overflow, so it stops growing rather than wrapping.
    batch->count = static_cast<int32_t>(std::min<int64_t>(int64_t{first} + n, INT32_MAX));
    batch->countMutex.Unlock();
    // A reservation is granted whole or not at all. At a count of 2998, asking for 3 is refused
    // and leaves the count at 3001, so a later request for 1 fails too. The 64-bit sum cannot
    // wrap.
    if (batch->records == nullptr || int64_t{first} + n > kCapacity) {
        *firstIndex = -1;
        return nullptr;
    }
    *firstIndex = first;
    return batch->records + static_cast<size_t>(first) * kRecordBytes;
}

const uint8_t* QueryBatch::GetResult(const QueryBatch* batch, int32_t index) {
    if (index < 0) return nullptr;
    // The result block holds kCapacity results: a larger index would read past it. No
    // reservation hands one out, so it is the caller's fault whether results exist or not.
    if (index >= kCapacity)
        AssertFail("index < QueryBatch::kCapacity", "query result index past the result block");
    if (batch->results == nullptr) return nullptr;
    return batch->results + static_cast<size_t>(index) * kResultBytes;
}

void QueryBatch::Submit(QueryBatch* batch, FrameRecord* frameRecord, uint64_t) {
    // Switched off, the frame's records are still closed, so no reservation outlives its frame.
    if (!g_batchOff && batch->records != nullptr && batch->count > 0 && batch->resultStorage != nullptr) {
        // A copy not yet taken up by a BeginFrame (a frame passed without one) ends first, so
        // two copies never write the result block at once.
        WaitForCopy(batch);
        Send(batch, frameRecord);
    }
    batch->records = nullptr;
    batch->count = 0;
}

void QueryBatch::Release(QueryBatch* batch) {
    // The copy job reads the readback buffer and writes the result block, so it must end before
    // either is released.
    WaitForCopy(batch);
    HeapTag tag = {kResultHeap, 0};
    MemFreeTagged(batch->resultStorage, kResultBlockBytes, &tag, kResultAlignment);
    RenderCommandContext::ReleaseBuffers(batch);
    for (int32_t i = 0; i < kFrameBlockCount; ++i) {
        FreeFrameBlock(&batch->recordBlocks[i], kRecordBlockBytes);
        FreeFrameBlock(&batch->constantBlocks[i], sizeof(QueryPassConstants));
    }
    // Init takes a non-null result block as a sign of an earlier build, so clearing it prevents a
    // second release.
    batch->resultStorage = nullptr;
    batch->results = nullptr;
    batch->records = nullptr;
    batch->count = 0;
    batch->submitFrame = -1;
}

bool TargetFlagTest(uint64_t reference, uint64_t, uint32_t x, uint32_t y) {
    EngineReferencedObject* object = EngineReferences::ResolveObject(reference, x, y);
    if (object == nullptr) return false;
    const EngineTarget* target = EngineReferences::ResolveTarget(object);
    return target != nullptr && target->flag != 0;
}

QueryBatch* GetQueryBatch() {
    return &g_batch;
}

bool IsQueryBatchOff() {
    return g_batchOff;
}

// Takes effect at the next Submit. Frames still open and reservations still succeed while the
// batch is off; only the pass is skipped.
void SetQueryBatchOffForTests(bool off) {
    g_batchOff = off;
}

// Returns the live settings, which are read when a batch is sent, so a change made before Submit
// applies to that same frame.
QueryPassSettings& GetQueryPassSettings() {
    return g_passSettings;
}
