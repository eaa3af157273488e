/*
 * Draws the statistics overlay as right-aligned lines of text and returns the height below the
 * last one. DrawFrameStatistics copies the figures out of the shared rings in one locked step,
 * puts them with the layout and mode in a Display and passes that to the line functions, which
 * advance the layout's y as they draw. The statistics block appears only once the mean frame total
 * passes a threshold; the footer follows either way. The capture countdown is a plain variable
 * kept between calls, so calls must not overlap each other or a reset.
 */
#include "app/frame/statistics_display.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/frame/float_ring.h"
#include "app/frame/frame_job.h"
#include "app/frame/frame_statistics.h"
#include "engine/core/fixed_string.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/memory/engine_memory.h"
#include "engine/memory/page_manager.h"
#include "engine/platform/store.h"
#include "engine/platform/system_memory.h"
#include "engine/render/frame.h"
#include "engine/render/statistics_sources.h"
#include "engine/render/text_target.h"
#include "engine/startup/engine_main.h"
#include "entities/appstate/app_state.h"
#include "options/frame_state.h"

namespace {

// Byte counts are shown in MB.
constexpr double kSizeUnit = 1.0 / (1024.0 * 1024.0);
// Budgets and values are compared in microseconds, as whole numbers.
constexpr double kColourResolution = 1000.0;
// The rate lines: the sixth component's mean over a divisor, and over U x (base + the engine's
// rate float) / a second divisor.
constexpr float kRateDivisor = 1.0f;
constexpr float kRateBase = 1.0f;
constexpr float kRateSecondDivisor = 1000.0f;
// The capture line shows seconds; the countdown runs on service 1's 32.32 frame step.
constexpr float kCaptureTimeFactor = 1.0f;
// This is 2 to the power -32: a step of 2147483648 takes 0.5 off the countdown.
constexpr float kCountdownFactor = 1.0f / 4294967296.0f;
// The timing line shows this reference less the engine's average.
constexpr double kTimingReference = 33.3;
constexpr float kGraphHeight = 48.0f;
// Also sizes the graph array in Summaries, and so bounds the number of bars.
constexpr int32_t kGraphSamples = 64;
constexpr float kGapCharacters = 1.0f;
constexpr float kTitleColours[2][4] = {{1.0f, 1.0f, 1.0f, 1.0f}, {0.5f, 0.8f, 1.0f, 1.0f}};
// Same byte order as PackColour, first component lowest: 0xff, 0x80, 0x80, 0xff.
constexpr uint32_t kCaptureColour = 0xff8080ffu;
// Indexed by the frame mode object's mode. Footer tests for 0 to 6, so its bound must change with
// this table.
constexpr const char* kModeTexts[7] = {"mode: play",   "mode: paused", "mode: menu",   "mode: loading",
                                       "mode: replay", "mode: editor", "mode: capture"};

// The order must match the array in Summarise, which fills mean and max by index. A new entry goes
// before kTimeSeriesCount, which sizes the arrays.
enum Series { kA, kB, kC, kD, kE, kWindow, kTotal, kTimeSeriesCount };

// Everything the overlay shows of the series, taken under the statistics lock in one go.
struct Summaries {
    float mean[kTimeSeriesCount];  // scaled by U
    float max[kTimeSeriesCount];
    // RateLine inverts this one, so it stays in the ring's own unit.
    float totalMeanUnscaled;
    float meanF;
    float costMean[2];
    float costMax[2];
    float pairMean;
    float pairMax;
    int32_t graphCount;
    float graph[kGraphSamples];  // the newest total samples, scaled, oldest first
};

// Lowered by CaptureLine from frame to frame, and filled again when it ends a capture or the
// display is reset.
float g_captureCountdown = kCaptureSeconds;
// The three counts guard no other data, so relaxed increments are enough.
std::atomic<int64_t> g_runs{0};
std::atomic<int64_t> g_drawn{0};
std::atomic<int64_t> g_blocks{0};

void Summarise(Summaries* out) {
    const FloatRing* series[kTimeSeriesCount] = {GetFrameSeriesA(),    GetFrameSeriesB(), GetFrameSeriesC(),
                                                 GetFrameSeriesD(),    GetFrameSeriesE(), GetWindowSeries(),
                                                 GetFrameTotalSeries()};
    // One lock around all the reads keeps means, peaks and graph on the same set of samples.
    // Drawing works on the copy, so the lock is not held for it.
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    for (int32_t i = 0; i < kTimeSeriesCount; ++i) {
        out->mean[i] = RingMean(*series[i]) * kStatisticsUnitScale;
        out->max[i] = RingMax(*series[i]) * kStatisticsUnitScale;
    }
    out->totalMeanUnscaled = RingMean(*GetFrameTotalSeries());
    out->meanF = RingMean(*GetFrameSeriesF()) * kStatisticsUnitScale;
    const FloatRing& costA = *GetCostSeriesA();
    const FloatRing& costB = *GetCostSeriesB();
    out->costMean[0] = RingMean(costA);
    out->costMax[0] = RingMax(costA);
    out->costMean[1] = RingMean(costB);
    out->costMax[1] = RingMax(costB);
    out->pairMean = RingPairMean(costA, costB);
    out->pairMax = RingPairMax(costA, costB, kRingFloor);
    const FloatRing& total = *GetFrameTotalSeries();
    out->graphCount = std::min(total.count, kGraphSamples);
    for (int32_t i = 0; i < out->graphCount; ++i) {
        // Skips the older samples: with 100 held, i = 0 reads sample 36 and i = 63 reads sample
        // 99. The modulo wraps the position inside the ring, and an empty ring never gets here.
        const int32_t sample = total.count - out->graphCount + i;
        out->graph[i] = total.items[(total.start + sample) % total.capacity] * kStatisticsUnitScale;
    }
    Mutex::Unlock(lock);
}

// Gives whole thousandths for BudgetColour: 16.5 becomes 16500. Zero, negative and NaN values fail
// the test and give 0, since converting a negative number to an unsigned type is undefined.
uint64_t Resolved(float milliseconds) {
    return milliseconds > 0.0f ? static_cast<uint64_t>(static_cast<double>(milliseconds) * kColourResolution)
                               : 0;
}

uint32_t CategoryColour(int32_t category, float value) {
    return BudgetColour(Resolved(value), Resolved(StatisticsBudget(category)));
}

// As CategoryColour, but against the category's second budget, which the cost lines use.
uint32_t SecondCategoryColour(int32_t category, float value) {
    return BudgetColour(Resolved(value), Resolved(StatisticsSecondBudget(category)));
}

float BudgetShare(float value, int32_t category) {
    // A value equal to its budget gives kBudgetPercent; a budget of 0 or less gives 0 instead of a
    // division.
    const float budget = StatisticsBudget(category);
    return budget > 0.0f ? value * kBudgetPercent / budget : 0.0f;
}

// Lines right-aligned at the screen's right edge, stacked downwards by the line height.
struct Layout {
    TextTarget* target;
    float scale;
    float lineHeight;
    // The screen's width, where each text line ends.
    float right;
    // The top of the next line; whatever draws a line must move it down.
    float y;

    float Width(const char* text) const { return TextWidthAt(text, scale); }

    void Line(const char* text, uint32_t colour) {
        TextTarget::DrawText(target, right - Width(text), y, scale, colour, text);
        y += lineHeight;
    }

    // The peak at the right edge; the label and mean to its left.
    void Pair(const char* label, float mean, uint32_t meanColour, float peak, uint32_t peakColour,
              const char* meanFormat = "%s %6.2f") {
        char peakText[32];
        char meanText[64];
        std::snprintf(peakText, sizeof(peakText), "%6.2f", static_cast<double>(peak));
        // A caller's format must take a string and then a double, in that order. Text too long for
        // the buffer is cut.
        std::snprintf(meanText, sizeof(meanText), meanFormat, label, static_cast<double>(mean));
        // Placement runs from right to left, so both texts must be finished before their widths
        // are measured.
        const float peakX = right - Width(peakText);
        const float gap = TextWidthAt(" ", scale) * kGapCharacters;
        TextTarget::DrawText(target, peakX - gap - Width(meanText), y, scale, meanColour, meanText);
        TextTarget::DrawText(target, peakX, y, scale, peakColour, peakText);
        y += lineHeight;
    }
};

// Handed by pointer through the line functions. Once DrawFrameStatistics has filled it, only the
// layout's y changes.
struct Display {
    AppState* app;
    int32_t mode;
    bool detail;
    bool budgetMode;
    Summaries s;
    Layout layout;
};

// A main line: its mean and peak coloured by the category; in budget mode the mean as its
// share of the category's budget.
void MainLine(Display* d, const char* label, Series series, int32_t detailCategory, int32_t budgetCategory) {
    const int32_t category = d->budgetMode ? budgetCategory : detailCategory;
    const float mean = d->s.mean[series];
    const float peak = d->s.max[series];
    if (d->budgetMode) {
        // Only the mean becomes a share. The peak keeps its unit, and both colours are judged on
        // the plain values. The doubled percent sign prints as one.
        d->layout.Pair(label, BudgetShare(mean, category), CategoryColour(category, mean), peak,
                       CategoryColour(category, peak), "%s %6.1f%%");
        return;
    }
    d->layout.Pair(label, mean, CategoryColour(category, mean), peak, CategoryColour(category, peak));
}

void CostLines(Display* d) {
    const Summaries& s = d->s;
    // The pair figures are worked out over both rings together, not from the two lines below, and
    // have a second budget of their own, number 3.
    d->layout.Pair("costs", s.pairMean, SecondCategoryColour(3, s.pairMean), s.pairMax,
                   SecondCategoryColour(3, s.pairMax));
    d->layout.Pair("cost A", s.costMean[0], SecondCategoryColour(0, s.costMean[0]), s.costMax[0],
                   SecondCategoryColour(0, s.costMax[0]));
    d->layout.Pair("cost B", s.costMean[1], SecondCategoryColour(1, s.costMean[1]), s.costMax[1],
                   SecondCategoryColour(1, s.costMax[1]));
}

void RateLine(Display* d, int32_t category) {
    // The rate is the inverse of the mean: 0.02 shows as 50.0 fps, and a mean of 0 shows as 0.0.
    // The colour judges the scaled frame time, not the rate.
    const float rate = d->s.totalMeanUnscaled > 0.0f ? 1.0f / d->s.totalMeanUnscaled : 0.0f;
    char text[48];
    std::snprintf(text, sizeof(text), "%6.1f fps", static_cast<double>(rate));
    d->layout.Line(text, CategoryColour(category, d->s.mean[kTotal]));
}

// Runs in modes 1 and 2 only. MainLine uses its last argument just in mode 2, where mode - 1, mode
// + 2 and mode come to 1, 4 and 2. The lines have switches in the app state, except the rate,
// which is shown regardless.
void DetailLines(Display* d) {
    const AppState* app = d->app;
    const int32_t mode = d->mode;
    if (app->statsLineA) MainLine(d, "frame A", kA, 0, 0);
    if (app->statsLineB) MainLine(d, "frame B", kB, 1, mode - 1);
    if (app->statsLineE) MainLine(d, "frame E", kE, 0, 0);
    if (app->statsLineWindow) MainLine(d, "window", kWindow, 4, mode + 2);
    if (app->statsLineC) MainLine(d, "frame C", kC, 2, mode);
    if (app->statsLineD) MainLine(d, "frame D", kD, 2, mode);
    if (app->statsLineTotal) MainLine(d, "frame", kTotal, 2, mode);
    if (app->statsLineCosts) CostLines(d);
    RateLine(d, 3);
}

// Serves the modes other than 1 and 2. The mode number itself is the budget category, so mode 3
// judges frame A by category 3 and frame C by category 2; the other modes show only the rate.
void CompactLines(Display* d) {
    if (d->mode != 3) {
        RateLine(d, d->mode);
        return;
    }
    RateLine(d, d->mode);
    const float a = d->s.mean[kA];
    const float c = d->s.mean[kC];
    char text[64];
    std::snprintf(text, sizeof(text), "frame A %6.1f%%", static_cast<double>(BudgetShare(a, d->mode)));
    d->layout.Line(text, CategoryColour(d->mode, a));
    std::snprintf(text, sizeof(text), "frame C %6.1f%%", static_cast<double>(BudgetShare(c, d->mode - 1)));
    d->layout.Line(text, CategoryColour(d->mode - 1, c));
}

bool StreamingActive() {
    const StreamingRecord* record = GetStreamingRecord();
    return record != nullptr && record->active != 0;
}

void StreamLines(Display* d) {
    const StreamingRecord* record = GetStreamingRecord();
    if (d->app->statsLineStream || StreamingActive()) {
        const double share = record->totalBytes != 0 ? static_cast<double>(record->usedBytes) /
                                                           static_cast<double>(record->totalBytes)
                                                     : 0.0;
        // Shows the part not used: with 1 byte of 4 used it is three quarters of kBudgetPercent. A
        // total of 0 counts as nothing used.
        const double usage = kBudgetPercent * (1.0 - share);
        char text[48];
        std::snprintf(text, sizeof(text), d->detail ? "stream %.2f%%" : "%6.2f%%", usage);
        d->layout.Line(text, kStatisticsGreen);
    }
    // The usage line can be switched on by itself, but the frame counter below needs active
    // streaming.
    if (!StreamingActive()) return;
    const FrameState* clock = GetFrameState();
    char text[48];
    std::snprintf(text, sizeof(text), "%.0f",
                  clock != nullptr ? static_cast<double>(static_cast<float>(clock->frameCounter)) : 0.0);
    d->layout.Line(text, d->detail ? kStatisticsWhite : kStatisticsTranslucentWhite);
}

void GraphLines(Display* d) {
    const float width = d->layout.Width("m");
    // Counted back from the right edge, so the newest bar keeps its place while the series fills.
    const float left = d->layout.right - width * static_cast<float>(d->s.graphCount);
    // Held at 1 or more, so that a budget of 0 does not divide.
    const float budget = std::max(StatisticsBudget(2), 1.0f);
    for (int32_t i = 0; i < d->s.graphCount; ++i) {
        // A bar reaches full height at the budget and is cut there: 8 against a budget of 16 gives
        // 24 of 48. The bars stand on a common base, so a shorter one starts further down.
        const float height = std::min(d->s.graph[i] / budget, 1.0f) * kGraphHeight;
        TextTarget::DrawEdge(d->layout.target, left + width * static_cast<float>(i),
                             d->layout.y + kGraphHeight - height, 0.0f, height,
                             CategoryColour(2, d->s.graph[i]));
    }
    d->layout.y += kGraphHeight;
}

void SizeLine(Display* d, const char* label, uint64_t used, uint64_t total) {
    char text[80];
    std::snprintf(text, sizeof(text), "%s %.1f / %.1f MB", label, static_cast<double>(used) * kSizeUnit,
                  static_cast<double>(total) * kSizeUnit);
    // The colour compares the raw bytes, not the rounded MB. A total of 0 gives red.
    d->layout.Line(text, BudgetColour(used, total));
}

void MemoryLines(Display* d) {
    const MemoryStats stats = GetMemoryStats();
    SizeLine(d, "resident", stats.counters[1], stats.counters[0]);
    const PageManagerCounters pages = GetMainPageManager()->Counters();
    SizeLine(d, "pages", pages.unitsInUse * pages.unitBytes, pages.reservedBytes);
    const EngineStatisticsState& engine = GetEngineStatisticsState();
    if (engine.graphicsMemoryMode != 2) return;
    const uint64_t amount = engine.graphicsAmount;
    char text[64];
    std::snprintf(text, sizeof(text), "graphics %.1f MB", static_cast<double>(amount) * kSizeUnit);
    // The colour is judged on what the amount lacks of the budget. The test keeps the unsigned
    // subtraction from wrapping once the amount passes the budget.
    const uint64_t left = amount >= kGraphicsMemoryBudget ? 0 : kGraphicsMemoryBudget - amount;
    d->layout.Line(text, BudgetColour(left, kGraphicsMemoryBudget));
    const double count = engine.graphicsCount;
    std::snprintf(text, sizeof(text), "graphics blocks %.0f", std::ceil(count * kSizeUnit));
    // Counts below 1 become 0 before the cast, because a negative double has no unsigned value.
    d->layout.Line(text, BudgetColour(count < 1.0 ? 0 : static_cast<uint64_t>(count), kGraphicsCountBudget));
}

void PendingLine(Display* d) {
    const int32_t pending = GetEngineStatisticsState().pendingItems;
    char text[32];
    std::snprintf(text, sizeof(text), "pending %d", pending);
    d->layout.Line(text, pending >= 1 ? kStatisticsYellow : kStatisticsGreen);
}

uint32_t ReserveColour(uint64_t shown) {
    // Equality is red: with a reserve of 100, a shown amount of 100 is red and 101 is green.
    return GetEngineStatisticsState().systemReserve >= shown ? kStatisticsRed : kStatisticsGreen;
}

void SystemLines(Display* d) {
    char text[80];
    SystemMemory memory = {};
    // A query that fails leaves out its line, and the lines after it move up.
    if (QuerySystemMemory(&memory)) {
        std::snprintf(text, sizeof(text), "memory %.0f / %.0f MB",
                      static_cast<double>(memory.availableBytes) * kSizeUnit,
                      static_cast<double>(memory.totalBytes) * kSizeUnit);
        d->layout.Line(text, ReserveColour(memory.availableBytes));
    }
    PageFileUsage pageFile = {};
    if (QueryPageFileUsage(&pageFile)) {
        std::snprintf(text, sizeof(text), "page file %.0f / %.0f MB",
                      static_cast<double>(pageFile.usedBytes) * kSizeUnit,
                      static_cast<double>(pageFile.totalBytes) * kSizeUnit);
        d->layout.Line(text, ReserveColour(pageFile.usedBytes));
    }
}

bool StoreConnected() {
    const auto* store = static_cast<const StorePlatform*>(ServiceLocator::Get(kStoreServiceId));
    return store != nullptr && StorePlatform::IsReady(store);
}

void ClosingLines(Display* d) {
    if (d->app->statsLineRate) {
        const float first = d->s.meanF / kRateDivisor;
        // meanF already carries kStatisticsUnitScale, which cancels here: a raw mean of 0.02 and a
        // rateFactor of 1 give 0.02 x 1000 / 2 = 10. Both lines take the colour of the first
        // figure.
        const float second =
            d->s.meanF /
            (kStatisticsUnitScale * (kRateBase + GetEngineStatisticsState().rateFactor) / kRateSecondDivisor);
        const uint32_t colour = CategoryColour(0, first);
        char text[48];
        std::snprintf(text, sizeof(text), "rate %.2f", static_cast<double>(first));
        d->layout.Line(text, colour);
        std::snprintf(text, sizeof(text), "rate %.2f", static_cast<double>(second));
        d->layout.Line(text, colour);
    }
    if (StoreConnected()) d->layout.Line("store platform connected", kStatisticsGreen);
}

void WarningLine(Display* d) {
    const EngineStatisticsState& engine = GetEngineStatisticsState();
    // Either flag at 0 hides the line.
    if (engine.connectionLost == 0 || engine.connectionWarned == 0) return;
    char text[48];
    std::snprintf(text, sizeof(text), "connection lost (%d)", engine.connectionCount);
    d->layout.Line(text, kStatisticsRed);
}

void StatisticsBlock(Display* d) {
    // The order of the calls is the order on the screen, since each one goes on at the y the last
    // one left.
    if (d->detail) {
        DetailLines(d);
        StreamLines(d);
        if (d->app->statsLineGraph) GraphLines(d);
        if (d->app->statsLineMemory) MemoryLines(d);
        if (d->app->statsLinePending) PendingLine(d);
        if (d->app->statsLineSystem) SystemLines(d);
    } else {
        CompactLines(d);
        StreamLines(d);
    }
    ClosingLines(d);
    if (d->detail) WarningLine(d);
}

void IdentificationLine(Display* d) {
    FixedString128 text;
    text.Format("build %s, %s", IsEngineModeOn(0) ? "development" : "release",
                GetFrameModeObject()->mode == 0 ? "single frame mode" : "frame mode set");
    if (!d->detail) {
        d->layout.Line(text.Text(), kStatisticsYellow);
        return;
    }
    // A frame of four edges around the line.
    const float width = d->layout.Width(text.Text());
    const float x = d->layout.right - width;
    // Taken before Line moves y down, so the edges surround this line and not the next.
    const float y = d->layout.y;
    const float height = d->layout.lineHeight;
    TextTarget* target = d->layout.target;
    // An edge with height 0 is horizontal, one with width 0 vertical.
    TextTarget::DrawEdge(target, x, y, width, 0.0f, kStatisticsTranslucentGrey);
    TextTarget::DrawEdge(target, x, y + height, width, 0.0f, kStatisticsTranslucentGrey);
    TextTarget::DrawEdge(target, x, y, 0.0f, height, kStatisticsTranslucentGrey);
    TextTarget::DrawEdge(target, x + width, y, 0.0f, height, kStatisticsTranslucentGrey);
    d->layout.Line(text.Text(), kStatisticsYellow);
}

// The footer's text broken into lines that fit the screen's width.
void BrokenLines(Display* d, const char* text, uint32_t colour) {
    // Characters are counted at the width of an m, and the floor of 1 avoids a division by 0. A
    // screen width of 1920 with an m of 10 gives 192 characters, unless the buffer less its
    // terminator holds fewer.
    const float characterWidth = std::max(d->layout.Width("m"), 1.0f);
    char line[TextLine::kCapacity];
    // At least one character a line, or the loop below would not advance.
    const size_t fits = std::max<size_t>(static_cast<size_t>(d->layout.right / characterWidth), 1);
    const size_t perLine = std::min(fits, sizeof(line) - 1);
    const size_t length = std::strlen(text);
    // Breaks fall by count, even inside a word. An empty text draws no line.
    for (size_t at = 0; at < length; at += perLine) {
        const size_t count = std::min(perLine, length - at);
        std::memcpy(line, text + at, count);
        line[count] = '\0';
        d->layout.Line(line, colour);
    }
}

void BuildInformation(Display* d) {
    FixedString1024 text;
    text.AppendFormat("identity %s; ", d->app->identityText[0] != '\0' ? d->app->identityText : "none");
    if (d->app->statsBuildNote[0] != '\0') text.AppendFormat("note %s; ", d->app->statsBuildNote);
    const auto* store = static_cast<const StorePlatform*>(ServiceLocator::Get(kStoreServiceId));
    if (store != nullptr) {
        text.AppendFormat("store kind %d, state %d, %s", StorePlatform::GetKind(store),
                          StorePlatform::GetState(store),
                          StorePlatform::IsReady(store) ? "ready" : "not ready");
    } else {
        text.AppendFormat("no store platform");
    }
    BrokenLines(d, text.Text(), kStatisticsWhite);
}

void CaptureLine(Display* d) {
    CaptureRecord* capture = GetCaptureRecord();
    uint64_t words[2] = {};
    CaptureRecord::Read(capture, words);
    // A first word of 0 hides the line and leaves the countdown as it is.
    if (words[0] == 0) return;
    FixedString32 text;
    text.Format("capture %.2f s", static_cast<double>(TicksToSeconds(words[1]) * kCaptureTimeFactor));
    d->layout.Line(text.Text(), kCaptureColour);
    const FrameState* clock = GetFrameState();
    // Without a frame state the step is 0 and the countdown stands still. It runs only while this
    // line is drawn, so with the footer switched off no capture is ended from here.
    const uint64_t step = clock != nullptr ? static_cast<uint64_t>(clock->timeStep) : 0;
    g_captureCountdown -= static_cast<float>(step) * kCountdownFactor;
    // Once nothing is left, the capture is ended and the countdown filled for the next one.
    if (g_captureCountdown > 0.0f) return;
    CaptureRecord::End(capture);
    g_captureCountdown = kCaptureSeconds;
}

void TimingLine(Display* d) {
    const EngineStatisticsState& engine = GetEngineStatisticsState();
    // Without samples or a total there is no average worth showing. An average of 30.0 prints as
    // 3.30, and one above 33.3 as a negative number.
    if (engine.timingSamples <= 0 || engine.timingTotal <= 0.0) return;
    FixedString32 text;
    text.Format("timing %.2f", kTimingReference - engine.timingAverage);
    d->layout.Line(text.Text(), kStatisticsWhite);
    if (engine.timingNote[0] != '\0') d->layout.Line(engine.timingNote, kStatisticsWhite);
}

void Footer(Display* d) {
    IdentificationLine(d);
    const int32_t modeValue = GetFrameModeObject()->mode;
    // The range is tested before the table is read, so an unknown mode gets the last text.
    d->layout.Line(modeValue >= 0 && modeValue < 7 ? kModeTexts[modeValue] : "mode: other",
                   kStatisticsYellow);
    if (d->app->IsDebugOverrideOn()) d->layout.Line("debug override on", kStatisticsYellow);
    const EngineStatisticsState& engine = GetEngineStatisticsState();
    if (engine.serviceActive) {
        char text[48];
        std::snprintf(text, sizeof(text), "service %d", engine.serviceValues[0]);
        d->layout.Line(text, kStatisticsYellow);
        if (engine.serviceValues[1] != 0) {
            std::snprintf(text, sizeof(text), "service detail %d", engine.serviceValues[1]);
            d->layout.Line(text, kStatisticsYellow);
        }
    }
    // The build note takes the place of the identity text. If both are empty, the line still uses
    // up its height.
    const char* title = d->app->statsBuildNote[0] != '\0' ? d->app->statsBuildNote : d->app->identityText;
    const float* colour = kTitleColours[d->app->statsTitleAlternate != 0 ? 1 : 0];
    d->layout.Line(title, PackColour(colour[0], colour[1], colour[2], colour[3]));
    if (!d->app->statsLineFooter) return;
    BuildInformation(d);
    CaptureLine(d);
    TimingLine(d);
}

}  // namespace

uint32_t BudgetColour(uint64_t used, uint64_t budget) {
    // Both comparisons are strict, so a value exactly on a limit takes the next colour. A budget
    // of 0 is red even with nothing used, as 0 is not below 0.
    const double u = static_cast<double>(used);
    const double b = static_cast<double>(budget);
    if (u < b * kBudgetRatioGreen) return kStatisticsGreen;
    if (u < b * kBudgetRatioYellow) return kStatisticsYellow;
    return kStatisticsRed;
}

uint32_t PackColour(float x, float y, float z, float w) {
    auto byte = [](float component) {
        // Not-a-number clamps to 0, as no comparison with it holds.
        const float clamped = component >= 0.0f ? std::min(component, 1.0f) : 0.0f;
        return static_cast<uint32_t>(clamped * 255.0f) & 0xffu;
    };
    // x goes to the lowest byte and w to the highest. The cast cuts the fraction, so 0.5 becomes
    // 127, and the components 0.5, 0.8, 1 and 1 pack to 0xffffcc7f.
    return byte(x) | byte(y) << 8 | byte(z) << 16 | byte(w) << 24;
}

float DrawFrameStatistics(TextTarget* target) {
    // Counted before the tests below, so runs less drawn gives the calls that drew nothing.
    g_runs.fetch_add(1, std::memory_order_relaxed);
    const EngineStatisticsState& engine = GetEngineStatisticsState();
    const float topMargin = static_cast<float>(engine.topMargin);
    AppState* app = AppState::Get();
    // The null test on app must come first, because the later tests read through it. Nothing drawn
    // means nothing used up, so the margin itself is returned.
    if (app == nullptr || target == nullptr || app->statsOverlaySuppressed || !app->statsOverlayOn)
        return topMargin;
    g_drawn.fetch_add(1, std::memory_order_relaxed);

    Display d = {};
    d.app = app;
    d.mode = app->statsDisplayMode;
    // Modes 1 and 2 give the full list of lines and other modes the compact one; mode 2 alone
    // turns the means into budget shares.
    d.detail = d.mode == 1 || d.mode == 2;
    d.budgetMode = d.mode == 2;
    Summarise(&d.s);
    // The values follow the declaration order of Layout's fields. The first line starts at the top
    // margin.
    d.layout = {target, engine.textScale, TextLineHeight(engine.textScale), engine.screenWidth, topMargin};
    if (d.s.mean[kTotal] > kStatisticsThreshold) {
        g_blocks.fetch_add(1, std::memory_order_relaxed);
        StatisticsBlock(&d);
    }
    Footer(&d);
    return d.layout.y;
}

StatisticsDisplayCounts GetStatisticsDisplayCounts() {
    // Three separate loads, so during a draw the counts can come from different moments.
    return {g_runs.load(), g_drawn.load(), g_blocks.load()};
}

void ResetStatisticsDisplay() {
    g_runs = 0;
    g_drawn = 0;
    g_blocks = 0;
    g_captureCountdown = kCaptureSeconds;
}
