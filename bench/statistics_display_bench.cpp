/*
 * Times a full draw of the statistics overlay against a run of snprintf calls that builds similar
 * text. The drawn side prepares its application state once, before the timed loop, and then resets
 * the text targets and draws again in each pass. The snprintf side touches no application state
 * and writes only to a buffer on the stack, so its time holds neither series lookups nor layout.
 */
#include <benchmark/benchmark.h>

#include <cstdio>

#include "app/frame/float_ring.h"
#include "app/frame/frame_statistics.h"
#include "app/frame/statistics_display.h"
#include "app/frame/tests/frame_world.h"
#include "engine/render/text_target.h"

// The statistics overlay with every line switched on, beside snprintf of the same lines into
// one buffer: the formatting that the overlay's drawing does, without its layout and colours.

namespace {

struct Overlay {
    Overlay() {
        AppState* app = services.app();
        app->statsOverlayOn = 1;
        app->statsDisplayMode = 1;
        for (uint8_t* line :
             {&app->statsLineA, &app->statsLineB, &app->statsLineE, &app->statsLineWindow, &app->statsLineC,
              &app->statsLineD, &app->statsLineTotal, &app->statsLineCosts, &app->statsLineStream,
              &app->statsLineGraph, &app->statsLineMemory, &app->statsLinePending, &app->statsLineSystem,
              &app->statsLineRate, &app->statsLineFooter})
            *line = 1;
        // The rings are filled to capacity, so the draw reads full series from its first pass on.
        // The samples repeat every seven: i = 0 gives 0.0100, i = 6 gives 0.0106 and i = 7 is back
        // at 0.0100, so a series is never one flat value.
        for (FloatRing* ring : {GetFrameSeriesA(), GetFrameSeriesB(), GetFrameSeriesC(), GetFrameSeriesD(),
                                GetFrameSeriesE(), GetFrameSeriesF(), GetWindowSeries(),
                                GetFrameTotalSeries(), GetCostSeriesA(), GetCostSeriesB()}) {
            for (int32_t i = 0; i < kFrameSeriesCapacity; ++i)
                RingAppend(ring, 0.010f + 0.0001f * static_cast<float>(i % 7));
        }
        TextTarget::Make(&target, 4);
    }

    FrameServices services;
    TextTarget target{};
};

void DrawOverlay(benchmark::State& state) {
    Overlay overlay;
    for (auto _ : state) {
        // The reset sits inside the loop, so its cost is part of the measured time.
        ResetTextTargetsForTests();
        benchmark::DoNotOptimize(DrawFrameStatistics(&overlay.target));
    }
    // Read once after the loop, so the counting adds nothing to the time and shows the target as
    // the last pass left it.
    state.counters["lines"] = TextTarget::LineCount(&overlay.target);
}
BENCHMARK(DrawOverlay);

// The same texts: ten pairs, the rate, stream, memory, pending, system and rate lines and the
// footer, each formatted into the buffer as the overlay formats it.
void FormatSameLines(benchmark::State& state) {
    static const char* const kLabels[] = {"frame A", "frame B", "frame E", "window", "frame C",
                                          "frame D", "frame",   "costs",   "cost A", "cost B"};
    char buffer[8192];
    float value = 10.0f;
    for (auto _ : state) {
        // The offset has to stay below the buffer's size: snprintf returns the full length even
        // when it cuts the text, and sizeof(buffer) - at would then wrap round, being unsigned.
        // The texts of one pass come to a few hundred bytes.
        size_t at = 0;
        for (const char* label : kLabels) {
            // The returned length leaves out the closing null, so the next piece overwrites it.
            // "frame A  10.00" puts the offset at 14, and the second number, padded to six
            // characters, takes it to 20.
            at += std::snprintf(buffer + at, sizeof(buffer) - at, "%s %6.2f", label,
                                static_cast<double>(value));
            at += std::snprintf(buffer + at, sizeof(buffer) - at, "%6.2f", static_cast<double>(value) * 1.5);
        }
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "%6.1f fps", 100.0);
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "stream %.2f%%", 100.0);
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "%s %.1f / %.1f MB", "resident", 512.0, 2048.0);
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "%s %.1f / %.1f MB", "pages", 64.0, 2048.0);
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "pending %d", 0);
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "memory %.0f / %.0f MB", 4000.0, 8000.0);
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "page file %.0f / %.0f MB", 500.0, 2000.0);
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "rate %.2f", static_cast<double>(value));
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "rate %.2f", static_cast<double>(value));
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "build %s, %s", "release", "single frame mode");
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "%s", "mode: play");
        at += std::snprintf(buffer + at, sizeof(buffer) - at, "identity %s; %s", "none", "no store platform");
        benchmark::DoNotOptimize(buffer);
        benchmark::DoNotOptimize(at);
        // The input drifts a little each pass, so the numbers are not the same constant text every
        // time.
        value += 0.001f;
    }
}
BENCHMARK(FormatSameLines);

}  // namespace

BENCHMARK_MAIN();
