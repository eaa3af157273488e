#pragma once

// The developer's statistics overlay: the frame-time series turned into coloured lines at the
// right edge of the screen, the status lines below them and a footer of build information,
// drawn once a frame into the frame's text target by phase 5's statistics job.

#include <cstdint>

struct TextTarget;

// Series samples are seconds; the overlay shows milliseconds (U).
constexpr float kStatisticsUnitScale = 1000.0f;
// Budget percentages (P) and the scaled total mean above which the statistics show (T).
constexpr float kBudgetPercent = 100.0f;
constexpr float kStatisticsThreshold = 0.1f;
// Green below budget x R1, yellow below budget x R2, red from there (R1 < R2).
constexpr double kBudgetRatioGreen = 0.8;
constexpr double kBudgetRatioYellow = 1.0;

constexpr uint32_t kStatisticsGreen = 0xff00ff00u;
constexpr uint32_t kStatisticsYellow = 0xff00ffffu;
constexpr uint32_t kStatisticsRed = 0xff0000ffu;
constexpr uint32_t kStatisticsWhite = 0xffffffffu;
constexpr uint32_t kStatisticsTranslucentWhite = 0x54ffffffu;
constexpr uint32_t kStatisticsTranslucentGrey = 0x547f7f7fu;

// The graphics memory lines' budgets: bytes of the amount in use, and of the block count.
constexpr uint64_t kGraphicsMemoryBudget = 0x20000000;
constexpr uint64_t kGraphicsCountBudget = 0x8000000;
// Seconds of game time a capture stays on once the overlay sees it.
constexpr float kCaptureSeconds = 5.0f;

uint32_t BudgetColour(uint64_t used, uint64_t budget);
// Each component clamped to [0, 1], times 255 and truncated: x in bits 0..7 up to w in 24..31.
uint32_t PackColour(float x, float y, float z, float w);

// Draws the overlay and returns the vertical position below its last line; the top margin
// when the overlay is off or suppressed.
float DrawFrameStatistics(TextTarget* target);

// What the overlay did since the last reset, for the run's summary.
struct StatisticsDisplayCounts {
    int64_t runs;
    int64_t drawn;  // runs that drew the overlay
    int64_t statisticsBlocks;
};
StatisticsDisplayCounts GetStatisticsDisplayCounts();
// Counts and the capture countdown back to their start.
void ResetStatisticsDisplay();
