/*
 * Collects timing samples in seconds in eight fixed-size rings and turns three series into a short
 * JSON text. Appends, resets and the reading of means and maxima take the same statistics lock,
 * while the getters return bare ring pointers without it, so samples should go in through
 * AppendStatisticsSample. Series A comes from GetFrameSeriesA and is not emptied by the reset
 * here.
 */
#include "app/frame/frame_statistics.h"

#include <algorithm>
#include <cstdio>

#include "app/frame/float_ring.h"
#include "app/frame/frame_job.h"
#include "engine/render/statistics_sources.h"
#include "engine/sync/sync.h"

namespace {

constexpr size_t kDocumentStackBytes = 1024;
// Keeps six numbers of "%.3f" within the text: no sample a frame reports comes near it.
constexpr float kLargestValue = 999999.0f;

// One store per series, in the order of kSeries.
enum SeriesIndex { kB, kC, kCostB, kTotal, kD, kE, kF, kWindow, kSeriesCount };
float g_items[kSeriesCount][kFrameSeriesCapacity];

constexpr FloatRing EmptyRing(int32_t index) {
    return {0, 0, 0, g_items[index], kFrameSeriesCapacity};
}

// Constant-initialised, so the rings are whole before any static initialiser runs.
FloatRing g_series[kSeriesCount] = {EmptyRing(kB), EmptyRing(kC), EmptyRing(kCostB), EmptyRing(kTotal),
                                    EmptyRing(kD), EmptyRing(kE), EmptyRing(kF),     EmptyRing(kWindow)};

void EmptySeries() {
    // Restores the ring's starting fields and storage pointer; the old samples stay in the
    // storage.
    for (int32_t i = 0; i < kSeriesCount; ++i) g_series[i] = EmptyRing(i);
}

float Scaled(float seconds) {
    // A sample of 0.02 s becomes 20 ms; negative values read as 0.
    return std::clamp(seconds * kFrameStatisticsScale, 0.0f, kLargestValue);
}

}  // namespace

FloatRing* GetFrameSeriesB() {
    return &g_series[kB];
}

FloatRing* GetFrameSeriesC() {
    return &g_series[kC];
}

FloatRing* GetCostSeriesB() {
    return &g_series[kCostB];
}

FloatRing* GetFrameTotalSeries() {
    return &g_series[kTotal];
}

FloatRing* GetFrameSeriesD() {
    return &g_series[kD];
}

FloatRing* GetFrameSeriesE() {
    return &g_series[kE];
}

FloatRing* GetFrameSeriesF() {
    return &g_series[kF];
}

FloatRing* GetWindowSeries() {
    return &g_series[kWindow];
}

void ResetFrameStatisticsSeries() {
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    EmptySeries();
    Mutex::Unlock(lock);
}

void AppendEngineFrameSeries(const FrameRecord* record, uint64_t previousEndTicks) {
    EngineFrameTimings timings = {};
    // Read before the lock is taken, so the lock covers just the six appends, and a reader holding
    // it sees all of the frame's samples or none.
    ReadEngineFrameTimings(record, previousEndTicks, &timings);
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    RingAppend(&g_series[kTotal], timings.total);
    RingAppend(&g_series[kC], timings.c);
    RingAppend(&g_series[kD], timings.d);
    RingAppend(&g_series[kE], timings.e);
    RingAppend(&g_series[kF], timings.f);
    RingAppend(&g_series[kWindow], timings.window);
    Mutex::Unlock(lock);
}

void AppendStatisticsSample(FloatRing* ring, float sample) {
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    RingAppend(ring, sample);
    Mutex::Unlock(lock);
}

void FormatFrameStatistics(char* text, size_t capacity) {
    if (text == nullptr || capacity == 0) return;
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    const FloatRing* series[3] = {GetFrameSeriesA(), &g_series[kB], &g_series[kC]};
    float values[6];
    for (int32_t i = 0; i < 3; ++i) {
        // Series i fills places 2i and 2i + 1, so b has its mean in values[2] and its maximum in
        // values[3], as the format below expects.
        values[2 * i] = Scaled(RingMean(*series[i]));
        values[2 * i + 1] = Scaled(RingMax(*series[i]));
    }
    Mutex::Unlock(lock);
    // The values are local copies, so formatting needs no lock. The longest text is 25 fixed
    // characters plus six numbers of 10, such as 999999.000: 85 and the terminator. A smaller
    // capacity cuts the text but still terminates it.
    std::snprintf(text, capacity, R"({"a":[%.3f,%.3f],"b":[%.3f,%.3f],"c":[%.3f,%.3f]})", values[0],
                  values[1], values[2], values[3], values[4], values[5]);
}

rapidjson::Document BuildFrameStatisticsDocument() {
    char text[kFrameStatisticsTextCapacity];
    FormatFrameStatistics(text, sizeof(text));
    // With a null allocator the document creates and owns its own, so it can be returned by value.
    rapidjson::Document document(nullptr, kDocumentStackBytes);
    document.SetObject();
    document.Parse(text);
    if (document.HasParseError()) document.SetObject();
    return document;
}
