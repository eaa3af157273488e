/*
 * Tracks frames from the game side to the render side. GetFrameRecord prepares a record in a ring
 * of reusable slots, EngineNextFrameStep marks the frame before the next one as handed over, and
 * the render side calls TakeFrameForRender and CompleteFrameRender to stamp the record and count
 * the frame as rendered. EngineFrameEndStep advances the frame number, and IsFrameFencePassed
 * compares these positions to tell whether a frame still has render work ahead. The remaining
 * functions hold engine settings and objects, or log calls in fixed-size arrays so they can be
 * read back.
 */
#include "engine/render/frame.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/core/quit.h"
#include "engine/core/time.h"
#include "engine/data/settings.h"
#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/render/command_lists.h"
#include "engine/render/frame_heaps.h"
#include "engine/render/render_object.h"
#include "engine/render/text_target.h"
#include "engine/spatial/segment_probe.h"
#include "engine/spatial/spatial.h"

int32_t FramePipelineDepth = 1;
uint16_t EngineStateWords[2] = {};

namespace {

constexpr uint64_t kAltTickFrequency = 10'000'000;  // 100 ns ticks
constexpr double kHeadlessRefreshRate = 60.0;

std::mutex g_mutex;
FrameRecord g_records[kFrameRecordCount];
// Needed besides frameIndex: a zeroed record has index 0 and would pass for a prepared frame 0.
bool g_recordUsed[kFrameRecordCount];
std::atomic<FrameRecord*> g_current{nullptr};
std::atomic<FrameRecord*> g_currentRender{nullptr};
std::atomic<int64_t> g_frameNumber{0};

std::mutex g_renderMutex;
// Created on first use with the value 1 and lowered by one per rendered frame.
JobCounter* g_renderDone = nullptr;
// The last frame given to the render side; -1 while there is none.
std::atomic<int64_t> g_handedOver{-1};

FrameMarkers g_markers = {};
std::atomic<int32_t> g_inputId{-1};
std::atomic<uint32_t> g_inputState{0};
FramePacingSettings g_pacing;
SweepSettings g_sweep = {};

FrameModeObject g_frameMode = {};
FrameDriverTable g_frameDriver = {};
FrameTimingRecord g_timing[2] = {{116, 0}, {117, 0}};
RenderFrameBeginState g_renderBegin = {};

constexpr int32_t kObjectRequestCapacity = 64;
std::mutex g_requestMutex;
EngineObjectRequest g_requests[kObjectRequestCapacity];
int32_t g_requestCount = 0;

std::mutex g_turnoverMutex;
HeapTurnover g_turnovers[kHeapTurnoverLogCapacity];
int32_t g_turnoverCount = 0;

// When the log is full the oldest entry is dropped and the rest move down, so entries stay in call
// order with the newest last.
void AppendMarker(FrameMarkers* markers, FrameMarkers::Entry entry) {
    if (markers->count == FrameMarkers::kLogCapacity) {
        std::memmove(markers->entries, markers->entries + 1, sizeof(markers->entries) - sizeof(entry));
        markers->count--;
    }
    markers->entries[markers->count++] = entry;
}

}  // namespace

void FrameRecord::RecordHeapUsage(const Allocator* heap, int32_t, FrameHeapStatistics* statistics) {
    if (heap == nullptr || statistics->count >= FrameHeapStatistics::kCapacity) return;
    statistics->heaps[statistics->count++] = {heap->BytesInUse(), heap->BytesReserved(),
                                              heap->PeakBytesInUse()};
}

// Frames whose indices differ by kFrameRecordCount share a slot. Asking for a new index wipes the
// older frame's record in place, so a pointer kept from that frame then shows the new one. Asking
// again for the same index returns the record untouched.
FrameRecord* GetFrameRecord(int64_t index) {
    if (index < 0) return nullptr;
    int32_t slot = static_cast<int32_t>(index % kFrameRecordCount);
    std::lock_guard lock(g_mutex);
    FrameRecord* record = &g_records[slot];
    if (!g_recordUsed[slot] || record->frameIndex != index) {
        std::memset(static_cast<void*>(record), 0, sizeof(FrameRecord));
        record->frameIndex = index;
        // Ids start at 1, so a prepared record differs from a zeroed one, whose id is 0.
        record->frameId = static_cast<uint64_t>(index) + 1;
        // The slot's heaps still hold the older frame's data, so they are reset before the record
        // points to them.
        ResetRenderJobHeaps(slot);
        for (int32_t i = 0; i < kRenderJobHeapCount; ++i) record->frameHeaps[i] = GetRenderJobHeap(slot, i);
        record->textTarget = GetFrameTextTarget();
        g_recordUsed[slot] = true;
    }
    return record;
}

FrameRecord* GetCurrentFrameRecord() {
    return g_current.load(std::memory_order_acquire);
}

// Release here pairs with the acquire in GetCurrentFrameRecord: a thread that reads the pointer
// also sees what was written to the record before it was published.
void SetCurrentFrameRecord(FrameRecord* record) {
    g_current.store(record, std::memory_order_release);
}

FrameRecord* GetCurrentRenderRecord() {
    return g_currentRender.load(std::memory_order_acquire);
}

void SetCurrentRenderRecord(FrameRecord* record) {
    g_currentRender.store(record, std::memory_order_release);
}

int64_t GetFrameNumber() {
    return g_frameNumber.load(std::memory_order_acquire);
}

// True when nothing is left to wait for. With render work finished to frame 3, frame 5 handed over
// and frame number 8: frame 3 has passed, 4 and 5 have not, 6 and 7 have, and 8 has not.
bool IsFrameFencePassed(int64_t frameNumber) {
    if (frameNumber < 0 || frameNumber <= GetFinishedRenderWork()) return true;
    // A frame the game has ended but not handed over has no render work, so waiting for it could
    // go on without end.
    return frameNumber > GetHandedOverFrame() && frameNumber < GetFrameNumber();
}

void EngineFrameEndStep() {
    SpatialScene::FlipBatches();
    SegmentProbe::DeliverReady();
    // Render objects of sleeping entities follow their entities once a frame.
    RenderObjectTable::RunSleepingCallbacks(GetRenderObjectTable());
    // Raised after the calls above, so code they run still reads the number of the frame that is
    // ending. fetch_add returns the old value, hence the + 1.
    int64_t framesDone = g_frameNumber.fetch_add(1, std::memory_order_acq_rel) + 1;
    int64_t limit = EngineSettings::Current().frameLimit;
    // A limit of 0 or below means no limit. With a limit of 3, the third call asks to quit, and so
    // does each later one.
    if (limit > 0 && framesDone >= limit) RequestQuit();
}

uint64_t GetTickFrequencyAlt() {
    return kAltTickFrequency;
}

// Creation happens under the lock so that two threads asking first get the same counter.
JobCounter* GetRenderDoneCounter() {
    std::lock_guard lock(g_renderMutex);
    if (g_renderDone == nullptr) g_renderDone = CreateCounter(1);
    return g_renderDone;
}

// The counter starts at 1, which reads as -1, no frame yet. The first completed frame takes it to
// 0, frame 0, and the second to -1, frame 1.
int64_t GetRenderedFrame() {
    return -GetCounterValue(GetRenderDoneCounter());
}

void TakeFrameForRender(FrameRecord* record) {
    if (record != nullptr) std::atomic_ref<uint64_t>(record->renderTakenTicks).store(GetTicks());
}

// Call once per frame and in frame order, since the counter holds just a count and not which frame
// was done. A null record skips the stamps but still counts.
void CompleteFrameRender(FrameRecord* record) {
    JobCounter* counter = GetRenderDoneCounter();
    if (record != nullptr) {
        std::atomic_ref<uint64_t> taken(record->renderTakenTicks);
        // Covers a record completed without TakeFrameForRender, so its taken stamp is not left at
        // 0.
        if (taken.load() == 0) taken.store(GetTicks());
        std::atomic_ref<uint64_t>(record->renderDoneTicks).store(GetTicks());
    }
    // Lowered last, so the stamps are already stored when the frame counts as rendered.
    AddToCounter(counter, -1);
}

uint64_t LoadRenderStamp(const uint64_t& stamp) {
    // The render side stores it through an atomic reference too; the stamp itself never changes
    // constness, the reference only needs a mutable object to refer to.
    return std::atomic_ref<uint64_t>(const_cast<uint64_t&>(stamp)).load();
}

void EngineNextFrameStep(FrameRecord* next) {
    if (next == nullptr) return;
    // `next` is the frame about to start: with index 5, frame 4 is the one handed over.
    g_handedOver.store(next->frameIndex - 1, std::memory_order_release);
    BeginRenderFrameMemory(next->frameIndex, GetRenderedFrame());
}

int64_t GetHandedOverFrame() {
    return g_handedOver.load(std::memory_order_acquire);
}

void FrameMarkers::Mark(uint64_t frameId, int32_t kind) {
    AppendMarker(this, {Call::Mark, frameId, kind, 0});
}

void FrameMarkers::MarkPrevious(uint64_t frameId) {
    AppendMarker(this, {Call::MarkPrevious, frameId, 0, 0});
}

void FrameMarkers::MarkTrigger(uint64_t frameId) {
    AppendMarker(this, {Call::MarkTrigger, frameId, 0, 0});
}

// The frame number goes where Mark keeps its kind, and the frame id stays 0.
void FrameMarkers::SetFrameInfo(int32_t frameNumber, uint8_t flag) {
    AppendMarker(this, {Call::SetFrameInfo, 0, frameNumber, flag});
}

FrameMarkers* GetFrameMarkers() {
    return &g_markers;
}

// One input is remembered at a time: setting another replaces it, and the earlier one then reads
// 0.
uint32_t QueryEngineInputState(int32_t input, int32_t) {
    return input == g_inputId.load() ? g_inputState.load() : 0;
}

void SetEngineInputState(int32_t input, uint32_t state) {
    g_inputId.store(input);
    g_inputState.store(state);
}

FramePacingSettings& GetFramePacingSettings() {
    return g_pacing;
}

double GetRefreshRate() {
    return kHeadlessRefreshRate;
}

SweepSettings& GetSweepSettings() {
    return g_sweep;
}

void SetEngineSwitch(bool on) {
    g_sweep.engineSwitch = on ? 1 : 0;
}

// The object is ignored; one switch stands for all of them.
void SetObjectSwitch(void*, bool on, int32_t) {
    g_sweep.objectSwitch = on ? 1 : 0;
}

namespace HeapRegistry {

// The turnover is logged even when no heap is found for the id. The lock is let go before the heap
// ends its frame, so that work does not hold up readers of the log.
void EndFrame(const int32_t* id, bool paused, uint64_t nextFrame) {
    {
        std::lock_guard lock(g_turnoverMutex);
        if (g_turnoverCount == kHeapTurnoverLogCapacity) {
            std::memmove(g_turnovers, g_turnovers + 1, sizeof(g_turnovers) - sizeof(HeapTurnover));
            g_turnoverCount--;
        }
        g_turnovers[g_turnoverCount++] = {*id, paused, nextFrame};
    }
    if (Allocator* heap = Get(id)) heap->EndFrame();
}

}  // namespace HeapRegistry

int32_t GetHeapTurnoverCount() {
    std::lock_guard lock(g_turnoverMutex);
    return g_turnoverCount;
}

// Read no further than GetHeapTurnoverCount entries. Once the log is full, each new turnover moves
// the entries down by one.
const HeapTurnover* GetHeapTurnovers() {
    return g_turnovers;
}

// `open` is a flag and does not nest: one End closes the bracket however many Begins came before.
void FrameBracketService::Begin(FrameBracketService* service) {
    service->begun++;
    service->open = true;
}

void FrameBracketService::End(FrameBracketService* service) {
    service->ended++;
    service->open = false;
}

FrameModeObject* GetFrameModeObject() {
    return &g_frameMode;
}

void SetFrameMode(FrameModeObject* object, int32_t mode) {
    object->mode = mode;
    object->sets++;
}

FrameDriverTable* GetFrameDriverTable() {
    return &g_frameDriver;
}

void SetUpFrameDriverTable(FrameDriverTable* table) {
    table->set = true;
    table->setUps++;
}

// Stopping a table that is not set up does nothing, so a repeated stop is counted once.
void StopFrameDriverTable(FrameDriverTable* table) {
    if (!table->set) return;
    table->set = false;
    table->stops++;
}

// The scopes 116 and 117 have a record, which the caller may write through the pointer; other ids
// give null.
FrameTimingRecord* FetchFrameTimingRecord(int32_t scopeId) {
    for (FrameTimingRecord& record : g_timing) {
        if (record.scopeId == scopeId) return &record;
    }
    return nullptr;
}

RenderFrameBeginState& GetRenderFrameBeginState() {
    return g_renderBegin;
}

void InitialiseRenderWorkerBuffer(RenderWorkerContext* context, void* buffer, uint64_t renderValue,
                                  int32_t index) {
    if (context->bufferCount < RenderWorkerContext::kMaxEntries)
        context->buffers[context->bufferCount] = {buffer, renderValue, index};
    // Counts calls, also those past kMaxEntries that were not stored, so a reader must cap the
    // count before indexing `buffers`.
    context->bufferCount++;
}

// Call before RegisterRenderWorker: the settings go to the index that the next registration will
// fill and advance. Called after it, they would belong to the following worker.
void SetUpRenderWorkerState(RenderWorkerContext* context, void* state, uint64_t settings) {
    if (context->registeredCount < RenderWorkerContext::kMaxEntries)
        context->stateSettings[context->registeredCount] = settings;
    (void)state;
}

void RegisterRenderWorker(RenderWorkerContext* context, void* state) {
    if (context->registeredCount < RenderWorkerContext::kMaxEntries)
        context->registered[context->registeredCount] = state;
    context->registeredCount++;
}

void AddRenderNode(RenderWorkerContext* context, int32_t worker, const void* node) {
    if (context->addCount < RenderWorkerContext::kMaxEntries)
        context->adds[context->addCount] = {worker, node};
    context->addCount++;
}

// Builds the object in the caller's block, which must be large and aligned enough and remains the
// caller's to free.
EngineDataObject* EngineDataObject::Construct(void* block) {
    auto* object = new (block) EngineDataObject{};
    object->constructed = 1;
    return object;
}

void EngineDataObject::Init(EngineDataObject* object, uint32_t size, uint64_t argument) {
    object->size = size;
    object->argument = argument;
}

// When full, new requests are dropped and the first 64 stay, unlike the marker and turnover logs,
// which drop their oldest.
void PostEngineObjectRequest(const EngineObjectRequest& request) {
    std::lock_guard lock(g_requestMutex);
    if (g_requestCount < kObjectRequestCapacity) g_requests[g_requestCount++] = request;
}

int32_t GetEngineObjectRequestCount() {
    std::lock_guard lock(g_requestMutex);
    return g_requestCount;
}

const EngineObjectRequest* GetEngineObjectRequests() {
    return g_requests;
}

// Each mutex is held for its own block and released before the next is taken. No other thread
// should be using frames meanwhile, because records are wiped and counters released under it.
void ResetFramesForTests() {
    ResetCommandListsForTests();
    {
        std::lock_guard lock(g_mutex);
        for (FrameRecord& record : g_records) {
            // Released before the memset below, which erases the pointers to these counters.
            if (record.renderCounter != nullptr) ReleaseCounter(record.renderCounter);
        }
        std::memset(static_cast<void*>(g_records), 0, sizeof(g_records));
        std::memset(g_recordUsed, 0, sizeof(g_recordUsed));
        g_current.store(nullptr);
        g_currentRender.store(nullptr);
        g_frameNumber.store(0);
    }
    {
        std::lock_guard lock(g_renderMutex);
        if (g_renderDone != nullptr) ReleaseCounter(g_renderDone);
        // The next GetRenderDoneCounter then creates a fresh counter, and the rendered frame reads
        // -1 again.
        g_renderDone = nullptr;
    }
    g_handedOver.store(-1);
    // Frames count from 0 again: what frame memory holds belongs to frames that are gone.
    GetRenderFrameHeap(kSnapshotHeapId)->Destroy();
    GetRenderFrameHeap(kSnapshotSettingsHeapId)->Destroy();
    {
        std::lock_guard lock(g_turnoverMutex);
        // Clearing the count is enough; old entries are overwritten as new ones come in.
        g_turnoverCount = 0;
    }
    {
        std::lock_guard lock(g_requestMutex);
        g_requestCount = 0;
    }
    g_frameMode = {};
    g_frameDriver = {};
    g_timing[0] = {116, 0};
    g_timing[1] = {117, 0};
    g_renderBegin = {};
    g_markers = {};
    g_inputId.store(-1);
    g_inputState.store(0);
    g_pacing = FramePacingSettings{};
    g_sweep = {};
    FramePipelineDepth = 1;
}
