#pragma once

// Recent frame statistics for developer tools: the mean and the maximum of each of the frame's
// three statistics series, in milliseconds, as a short JSON text and as a document.

#include <cstddef>
#include <cstdint>

#include <rapidjson/document.h>

struct FloatRing;

constexpr size_t kFrameStatisticsTextCapacity = 128;
// Series samples are seconds; the text gives milliseconds.
constexpr float kFrameStatisticsScale = 1000.0f;

// The series beside the frame-time series A; empty, and so reading 0, until something
// appends to them. The render job appends its busy time to B and its submission cost to the
// cost series B.
FloatRing* GetFrameSeriesB();
FloatRing* GetFrameSeriesC();
FloatRing* GetCostSeriesB();
// The series the engine's timings fill, one sample a frame at the frame end: the whole frame,
// components C to F and the window series.
FloatRing* GetFrameTotalSeries();
FloatRing* GetFrameSeriesD();
FloatRing* GetFrameSeriesE();
FloatRing* GetFrameSeriesF();
FloatRing* GetWindowSeries();
// Every series of this file emptied.
void ResetFrameStatisticsSeries();
struct FrameRecord;
// Appends the engine's timings of the ended frame to their series, under the statistics lock.
void AppendEngineFrameSeries(const FrameRecord* record, uint64_t previousEndTicks);
// Appends the sample under the statistics lock (a full ring drops its oldest sample first).
void AppendStatisticsSample(FloatRing* ring, float sample);

// Writes {"a":[mean,max],"b":[mean,max],"c":[mean,max]} into the text, read under the
// statistics lock; every value is held within a range that keeps the text whole in 128 bytes.
void FormatFrameStatistics(char* text, size_t capacity);
// The statistics text parsed into a document with an object root.
rapidjson::Document BuildFrameStatisticsDocument();
