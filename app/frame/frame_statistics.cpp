#include "app/frame/frame_statistics.h"

#include <algorithm>
#include <cstdio>

#include "app/frame/float_ring.h"
#include "app/frame/frame_job.h"
#include "engine/sync/sync.h"

namespace {

constexpr size_t kDocumentStackBytes = 1024;
// Keeps six numbers of "%.3f" within the text: no sample a frame reports comes near it.
constexpr float kLargestValue = 999999.0f;

float g_itemsB[kFrameSeriesCapacity];
float g_itemsC[kFrameSeriesCapacity];
float g_costItemsB[kFrameSeriesCapacity];
FloatRing g_seriesB = {0, 0, 0, g_itemsB, kFrameSeriesCapacity};
FloatRing g_seriesC = {0, 0, 0, g_itemsC, kFrameSeriesCapacity};
FloatRing g_costSeriesB = {0, 0, 0, g_costItemsB, kFrameSeriesCapacity};

float Scaled(float seconds) {
    return std::clamp(seconds * kFrameStatisticsScale, 0.0f, kLargestValue);
}

}  // namespace

FloatRing* GetFrameSeriesB() {
    return &g_seriesB;
}

FloatRing* GetFrameSeriesC() {
    return &g_seriesC;
}

FloatRing* GetCostSeriesB() {
    return &g_costSeriesB;
}

void ResetFrameStatisticsSeries() {
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    g_seriesB = {0, 0, 0, g_itemsB, kFrameSeriesCapacity};
    g_seriesC = {0, 0, 0, g_itemsC, kFrameSeriesCapacity};
    g_costSeriesB = {0, 0, 0, g_costItemsB, kFrameSeriesCapacity};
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
    const FloatRing* series[3] = {GetFrameSeriesA(), &g_seriesB, &g_seriesC};
    float values[6];
    for (int32_t i = 0; i < 3; ++i) {
        values[2 * i] = Scaled(RingMean(*series[i]));
        values[2 * i + 1] = Scaled(RingMax(*series[i]));
    }
    Mutex::Unlock(lock);
    std::snprintf(text, capacity, R"({"a":[%.3f,%.3f],"b":[%.3f,%.3f],"c":[%.3f,%.3f]})", values[0],
                  values[1], values[2], values[3], values[4], values[5]);
}

rapidjson::Document BuildFrameStatisticsDocument() {
    char text[kFrameStatisticsTextCapacity];
    FormatFrameStatistics(text, sizeof(text));
    rapidjson::Document document(nullptr, kDocumentStackBytes);
    document.SetObject();
    document.Parse(text);
    if (document.HasParseError()) document.SetObject();
    return document;
}
