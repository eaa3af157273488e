/*
 * Plays the render queues in memory: lists gather counts, submission copies them into a log, and
 * fence signals finish a frame's render work. A frame goes through BeginFrameRenderWork, which
 * makes its counter, then SignalFence on a ring fence, which lowers it, then
 * CompleteFrameRenderWork, which releases it. Lists live in frame memory, so the log copies their
 * fields and keeps no pointer to them. The log, the fences and the held work have a lock each,
 * while the fences, query pool and range lists are also handed out as plain pointers.
 */
#include "engine/render/command_lists.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "engine/jobs/jobs.h"
#include "engine/memory/memory.h"
#include "engine/render/frame.h"
#include "engine/render/frame_heaps.h"

namespace {

std::mutex g_logLock;
RenderQueueLog g_log = {};

RenderFences g_fences = {};
std::mutex g_fenceLock;
FenceSignal g_signals[kFrameRecordCount] = {};

std::mutex g_workLock;
bool g_workHeld = false;
constexpr int32_t kHeldCapacity = kFrameRecordCount;
JobCounter* g_heldWork[kHeldCapacity] = {};
int64_t g_heldFrames[kHeldCapacity] = {};
int32_t g_heldCount = 0;
// The highest frame finished so far; -1 stands for none.
std::atomic<int64_t> g_finishedWork{-1};

RenderQueryPool g_queryPool = {};
RenderRangeLists g_rangeLists = {};

// A null name becomes empty and a long one is cut to 31 characters, with the last byte kept for
// the terminator.
void CopyName(char* out, const char* name) {
    std::strncpy(out, name != nullptr ? name : "", kListNameCapacity - 1);
    out[kListNameCapacity - 1] = '\0';
}

void LogSubmission(const RenderCommandList* list, int32_t queue) {
    const std::lock_guard<std::mutex> hold(g_logLock);
    g_log.submitted[queue]++;
    // When 64 entries are kept, the newest 63 move down one place and the new one takes index 63.
    // The per-queue totals go on counting, so they can exceed the number of entries.
    if (g_log.count == RenderQueueLog::kCapacity) {
        std::memmove(g_log.entries, g_log.entries + 1, sizeof(g_log.entries) - sizeof(SubmittedList));
        g_log.count--;
    }
    SubmittedList& entry = g_log.entries[g_log.count++];
    CopyName(entry.name, list->name);
    entry.queue = queue;
    entry.frameIndex = list->frame != nullptr ? list->frame->frameIndex : -1;
    entry.markers = list->markers;
    entry.eventCount = list->eventCount;
    std::memcpy(entry.events, list->events, sizeof(entry.events));
    entry.transitions = list->transitions;
    entry.transitionBatches = list->transitionBatches;
    entry.lastTransition = list->lastTransition;
    entry.uploads = list->uploads;
    entry.uploadBytes = list->uploadBytes;
    entry.heapId = list->heapId;
    entry.size = list->size;
    entry.flag = list->flag;
    entry.steps = list->steps;
}

void FinishWork(JobCounter* counter, int64_t frame) {
    int64_t finished = g_finishedWork.load(std::memory_order_acquire);
    // Moves the value up only: with 7 stored, finishing frame 5 leaves 7. A failed exchange
    // reloads `finished`, so the test is made again with the current value.
    while (frame > finished && !g_finishedWork.compare_exchange_weak(finished, frame)) {
    }
    // Lowered after the frame number is raised, so a waiter that wakes on the counter already sees
    // its frame as finished.
    AddToCounter(counter, -1);
}

}  // namespace

RenderCommandList* CreateCommandList(size_t size, const char* name, FrameRecord* frame, const int32_t* heapId,
                                     uint8_t flag) {
    // A null heapId selects heap 0.
    const int32_t id = heapId != nullptr ? *heapId : 0;
    void* block = AllocFrameMemory(id, sizeof(RenderCommandList), alignof(RenderCommandList));
    if (block == nullptr) return nullptr;
    // The braces zero every count and flag. Nothing here deletes the list, as its memory belongs
    // to the frame heap.
    auto* list = new (block) RenderCommandList{};
    CopyName(list->name, name);
    list->frame = frame;
    list->heapId = id;
    list->size = static_cast<uint32_t>(size);
    list->flag = flag;
    return list;
}

void BeginListScope(RenderCommandList* list) {
    if (list != nullptr) list->open = 1;
}

void EndListScope(RenderCommandList* list) {
    if (list != nullptr) list->open = 0;
}

void CloseCommandList(RenderCommandList* list) {
    if (list != nullptr) list->closed = 1;
}

void AddListMarker(RenderCommandList* list, const char*) {
    if (list != nullptr) list->markers++;
}

void AddListEvent(RenderCommandList* list, int32_t event, int32_t) {
    if (list == nullptr) return;
    // The count runs on past the array: ten events leave eventCount at 10 with the first eight
    // stored, so readers must also stop at kEventCapacity.
    if (list->eventCount < RenderCommandList::kEventCapacity) list->events[list->eventCount] = event;
    list->eventCount++;
}

void RecordListStep(RenderCommandList* list) {
    if (list != nullptr) list->steps++;
}

void RecordTransition(RenderCommandList* list, const RenderTransition& transition) {
    if (list == nullptr) return;
    list->transitions++;
    list->lastTransition = transition;
}

void RecordTransitionBatch(RenderCommandList* list, const RenderTransition*, int32_t count) {
    // A batch adds to the transition total but leaves lastTransition alone.
    if (list == nullptr || count <= 0) return;
    list->transitions += count;
    list->transitionBatches++;
}

void RecordUpload(RenderCommandList* list, uint32_t, uint32_t length, const void*) {
    if (list == nullptr) return;
    list->uploads++;
    list->uploadBytes += length;
}

void SubmitCommandList(RenderCommandList* list, int32_t queue, uint64_t, int32_t) {
    if (list == nullptr) return;
    // The queue number indexes the log's totals, so it is checked first. A refused list is not
    // marked as submitted.
    if (queue < 0 || queue >= kRenderQueueCount) {
        const std::lock_guard<std::mutex> hold(g_logLock);
        g_log.refused++;
        return;
    }
    list->submitted = 1;
    LogSubmission(list, queue);
}

RenderQueueLog GetRenderQueueLog() {
    const std::lock_guard<std::mutex> hold(g_logLock);
    return g_log;
}

RenderFences* GetRenderFences() {
    return &g_fences;
}

FenceSignal* GetFenceSignal(FrameRecord* record) {
    if (record == nullptr) return nullptr;
    // Frames kFrameRecordCount apart share a slot, and the later one takes it over. The unsigned
    // cast keeps the index in range for a negative frame number too.
    FenceSignal* signal = &g_signals[static_cast<uint64_t>(record->frameIndex) % kFrameRecordCount];
    signal->frame = record;
    return signal;
}

// The value is added to the fence, not stored over it. Fences outside the ring, and signals
// without a frame, change nothing beyond the fence and the signal count.
void SignalFence(uint64_t* fence, uint64_t value, FenceSignal* signal, int32_t, uint64_t) {
    if (fence == nullptr) return;
    bool ringFence = false;
    {
        const std::lock_guard<std::mutex> hold(g_fenceLock);
        *fence += value;
        g_fences.signals++;
        // The address alone tells whether this is a ring fence. The fence lock ends with this
        // block, so it is never held together with the work lock.
        ringFence = fence >= g_fences.frameRing && fence < g_fences.frameRing + RenderFences::kFrameRing;
    }
    if (!ringFence || signal == nullptr || signal->frame == nullptr) return;
    FrameRecord* frame = signal->frame;
    if (frame->renderCounter == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_workLock);
    // When the held arrays are full, the work finishes at once even during a hold.
    if (g_workHeld && g_heldCount < kHeldCapacity) {
        g_heldWork[g_heldCount] = frame->renderCounter;
        // The frame number is copied so that the later release need not read the frame record.
        g_heldFrames[g_heldCount++] = frame->frameIndex;
        return;
    }
    FinishWork(frame->renderCounter, frame->frameIndex);
}

void BeginFrameRenderWork(FrameRecord* record) {
    if (record == nullptr) return;
    // A counter left from the record's previous use is released before it is replaced.
    if (record->renderCounter != nullptr) ReleaseCounter(record->renderCounter);
    record->renderCounter = CreateCounter(1);
}

void CompleteFrameRenderWork(FrameRecord* record) {
    if (record == nullptr || record->renderCounter == nullptr) return;
    ReleaseCounter(record->renderCounter);
    // With the pointer cleared, a later signal for this record finds no counter and finishes
    // nothing.
    record->renderCounter = nullptr;
}

int64_t GetFinishedRenderWork() {
    return g_finishedWork.load(std::memory_order_acquire);
}

void HoldRenderWork(bool held) {
    const std::lock_guard<std::mutex> hold(g_workLock);
    g_workHeld = held;
    if (held) return;
    // Runs under the work lock, so a signal arriving meanwhile finishes after the held work and
    // the order is kept.
    for (int32_t i = 0; i < g_heldCount; ++i) FinishWork(g_heldWork[i], g_heldFrames[i]);
    g_heldCount = 0;
}

RenderQueryPool* GetRenderQueryPool() {
    return &g_queryPool;
}

RenderRangeLists* GetRenderRangeLists() {
    return &g_rangeLists;
}

void ResetCommandListsForTests() {
    {
        const std::lock_guard<std::mutex> hold(g_logLock);
        g_log = {};
    }
    {
        const std::lock_guard<std::mutex> hold(g_fenceLock);
        g_fences = {};
    }
    // Must come before the store below, because finishing held work raises g_finishedWork.
    HoldRenderWork(false);
    g_finishedWork.store(-1);
    g_queryPool = {};
    g_rangeLists = {};
}
