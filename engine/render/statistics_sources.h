#pragma once

// What the engine gives the developer statistics overlay: its stand-in's timings of a frame
// (one sample a frame), the budget of each statistics category, the streaming record, the
// capture record, the display values the overlay is laid out with, and the other engine
// values its status lines show. Every value is plain state a caller may set and read.

#include <cstdint>

#include "engine/sync/sync.h"

struct FrameRecord;

// Seconds of one frame, from its record's stamps; a span whose end stamp is not later than
// its start gives 0.
struct EngineFrameTimings {
    float total;   // the frame's own span, start to end
    float c;       // the frame's wait for the render side to be near enough
    float d;       // the render side's frame, from taking it to finishing it (0 until finished)
    float e;       // from the end of that wait to the frame's end
    float f;       // from the previous frame's end to this one's
    float window;  // from the frame's start until the render side took it
};
void ReadEngineFrameTimings(const FrameRecord* record, uint64_t previousEndTicks, EngineFrameTimings* out);

// Budgets in the overlay's unit (milliseconds): categories 0 to 4 for the frame-time lines,
// and the second budgets the cost lines are coloured against.
constexpr int32_t kStatisticsCategoryCount = 5;
struct StatisticsBudgets {
    float budget[kStatisticsCategoryCount];
    float secondBudget[kStatisticsCategoryCount];
};
StatisticsBudgets& GetStatisticsBudgets();
// The category's budget; categories outside 0..4 read category 0's.
float StatisticsBudget(int32_t category);
float StatisticsSecondBudget(int32_t category);

// The engine's streaming record: present always, active while streaming runs; the counts of
// the stream object the usage line reads.
struct StreamingRecord {
    uint8_t active;
    uint64_t usedBytes;
    uint64_t totalBytes;
};
StreamingRecord* GetStreamingRecord();

// The engine's capture record: active while its first word is not zero; the second is the
// capture's stamp in ticks. Both words change together under the record's lock.
struct CaptureRecord {
    static void Begin(CaptureRecord* record, uint64_t id, uint64_t stampTicks);
    // Sets both words to 0: the capture is over.
    static void End(CaptureRecord* record);
    static bool IsActive(CaptureRecord* record);
    static uint64_t Stamp(CaptureRecord* record);
    // Both words, read together.
    static void Read(CaptureRecord* record, uint64_t* words);

    SpinLock lock;
    uint64_t words[2];
};
CaptureRecord* GetCaptureRecord();

// The other engine values the overlay reads.
struct EngineStatisticsState {
    float textScale = 1.0f;
    int32_t topMargin = 40;
    float screenWidth = 1920.0f;
    // Graphics memory: mode 2 shows the amount in use and the count of blocks.
    int32_t graphicsMemoryMode = 0;
    uint64_t graphicsAmount = 0;
    double graphicsCount = 0.0;
    int32_t pendingItems = 0;
    uint64_t systemReserve = uint64_t{256} << 20;  // bytes the system should keep free
    float rateFactor = 0.0f;
    // An engine service with two state values, shown while it is active.
    uint8_t serviceActive = 0;
    int32_t serviceValues[2] = {};
    // Timing samples of the engine's timing monitor.
    int32_t timingSamples = 0;
    double timingTotal = 0.0;
    double timingAverage = 0.0;
    char timingNote[64] = {};
    // The two connection tests of the warning line, and the count it shows.
    uint8_t connectionLost = 0;
    uint8_t connectionWarned = 0;
    int32_t connectionCount = 0;
    // The three engine debug bytes that add the player character's detail view.
    uint8_t debugBytes[3] = {};
    // The engine's statistics steps run each frame, by number (4 to 7).
    int64_t steps[8] = {};
};
EngineStatisticsState& GetEngineStatisticsState();
void StatisticsEngineStep(int32_t step);

// Budgets, records and state back to their start values.
void ResetStatisticsSourcesForTests();

// Fills the record's memory categories (heap ids in runs of kHeapsPerMemoryCategory) and the
// two page managers' grouped bytes from the heaps and managers as they are now.
constexpr int32_t kHeapsPerMemoryCategory = 12;
void RecordFrameMemory(FrameRecord* record);
