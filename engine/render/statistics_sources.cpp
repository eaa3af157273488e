/*
 * Supplies the numbers behind the developer statistics overlay. Frame timings are worked out on
 * demand from a frame record's tick stamps, while budgets, streaming, capture and display state
 * live in file-level globals handed out by reference or pointer, so a caller's write shows at the
 * next read. RecordFrameMemory works the other way: it walks the heaps and page managers and
 * writes their totals into a frame record.
 */
#include "engine/render/statistics_sources.h"

#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/memory/page_manager.h"
#include "engine/render/frame.h"

namespace {

constexpr StatisticsBudgets kDefaultBudgets = {{33.3f, 16.6f, 33.3f, 100.0f, 33.3f},
                                               {33.3f, 16.6f, 33.3f, 100.0f, 33.3f}};

StatisticsBudgets g_budgets = kDefaultBudgets;
StreamingRecord g_streaming = {};
CaptureRecord g_capture = {};
EngineStatisticsState g_state;

// The comparison comes first because the ticks are unsigned: a begin of 500 and an end of 0 would
// wrap to a huge number instead of giving 0.
float Span(uint64_t begin, uint64_t end) {
    if (end <= begin) return 0.0f;
    return static_cast<float>(static_cast<double>(end - begin) / static_cast<double>(GetTickFrequency()));
}

int32_t Category(int32_t category) {
    return category >= 0 && category < kStatisticsCategoryCount ? category : 0;
}

}  // namespace

void ReadEngineFrameTimings(const FrameRecord* record, uint64_t previousEndTicks, EngineFrameTimings* out) {
    // The render job writes its own stamps while the game side reads this record: only the two
    // it stores atomically are read here.
    const uint64_t taken = LoadRenderStamp(record->renderTakenTicks);
    out->total = Span(record->startTicks, record->endTicks);
    out->c = Span(record->waitBeginTicks, record->waitEndTicks);
    out->d = Span(taken, LoadRenderStamp(record->renderDoneTicks));
    out->e = Span(record->waitEndTicks, record->endTicks);
    // Zero stands for no previous frame; without the test the span would count from tick 0.
    out->f = previousEndTicks != 0 ? Span(previousEndTicks, record->endTicks) : 0.0f;
    out->window = Span(record->startTicks, taken);
}

StatisticsBudgets& GetStatisticsBudgets() {
    return g_budgets;
}

float StatisticsBudget(int32_t category) {
    return g_budgets.budget[Category(category)];
}

float StatisticsSecondBudget(int32_t category) {
    return g_budgets.secondBudget[Category(category)];
}

StreamingRecord* GetStreamingRecord() {
    return &g_streaming;
}

// An id of 0 would leave the record reading as inactive, since IsActive tests that word alone.
void CaptureRecord::Begin(CaptureRecord* record, uint64_t id, uint64_t stampTicks) {
    SpinHold hold(&record->lock);
    record->words[0] = id;
    record->words[1] = stampTicks;
}

void CaptureRecord::End(CaptureRecord* record) {
    SpinHold hold(&record->lock);
    record->words[0] = 0;
    record->words[1] = 0;
}

bool CaptureRecord::IsActive(CaptureRecord* record) {
    SpinHold hold(&record->lock);
    return record->words[0] != 0;
}

uint64_t CaptureRecord::Stamp(CaptureRecord* record) {
    SpinHold hold(&record->lock);
    return record->words[1];
}

// Calling IsActive and then Stamp takes the lock twice, and a Begin or End may fall between; the
// single hold here keeps the two words a matching pair.
void CaptureRecord::Read(CaptureRecord* record, uint64_t* words) {
    SpinHold hold(&record->lock);
    words[0] = record->words[0];
    words[1] = record->words[1];
}

CaptureRecord* GetCaptureRecord() {
    return &g_capture;
}

EngineStatisticsState& GetEngineStatisticsState() {
    return g_state;
}

void StatisticsEngineStep(int32_t step) {
    if (step >= 0 && step < 8) ++g_state.steps[step];
}

namespace {

constexpr const char* kCategoryNames[kFrameMemoryCategoryCount] = {
    "heaps 0-11",  "heaps 12-23", "heaps 24-35", "heaps 36-47",  "heaps 48-59",
    "heaps 60-71", "heaps 72-83", "heaps 84-95", "heaps 96-107", "heaps 108-113"};

// An id without a heap adds nothing. bytes[2] adds up peaks that the heaps may have reached at
// different times, so it can exceed what was ever in use at once.
void AddHeap(FrameMemoryCategory* category, int32_t id) {
    Allocator* heap = HeapRegistry::Get(&id);
    if (heap == nullptr) return;
    category->bytes[0] += heap->BytesInUse();
    category->bytes[1] += heap->BytesReserved();
    category->bytes[2] += heap->PeakBytesInUse();
    ++category->counts[0];
    if (heap->GetTracker() != nullptr) ++category->counts[1];
}

}  // namespace

void RecordFrameMemory(FrameRecord* record) {
    for (int32_t i = 0; i < kFrameMemoryCategoryCount; ++i) {
        FrameMemoryCategory& category = record->memoryCategories[i];
        // AddHeap only adds, so the sums must start from zero even when the record still holds
        // earlier totals.
        category = {kCategoryNames[i], {}, {}};
        // Category 1 covers ids 12 to 23; category 9 starts at 108 and would run to 119, so the
        // second bound stops it at kHeapIdCount.
        for (int32_t id = i * kHeapsPerMemoryCategory;
             id < (i + 1) * kHeapsPerMemoryCategory && id < kHeapIdCount; ++id)
            AddHeap(&category, id);
    }
    record->pageManagerBytes[0] = GroupedBytes(GetMainPageManager()->Counters());
    record->pageManagerBytes[1] = GroupedBytes(GetSecondPageManager()->Counters());
}

void ResetStatisticsSourcesForTests() {
    g_budgets = kDefaultBudgets;
    g_streaming = {};
    // Cleared through End, since assigning a fresh record would also overwrite the lock.
    CaptureRecord::End(&g_capture);
    g_state = EngineStatisticsState{};
}
