/*
 * Counts probe rays and perceived stimuli in process-wide atomics, joins them with the ring's own
 * posted count, and registers at static initialization the function that formats all three for the
 * run summary.
 */
#include "navigation/perception/perception_run_counts.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"
#include "knowledge/stimulus_ring.h"

namespace {

// Relaxed order is enough: each counter publishes no other data, so totals read mid-frame may come
// from slightly different moments.
std::atomic<uint64_t> g_probeRays{0};
std::atomic<uint64_t> g_perceived{0};

}  // namespace

PerceptionRunTotals GetPerceptionRunTotals() {
    return {static_cast<uint64_t>(StimulusRing::PostedCount()), g_probeRays.load(std::memory_order_relaxed),
            g_perceived.load(std::memory_order_relaxed)};
}

void CountPerceptionProbes(int32_t rays) {
    // A negative count would wrap to a huge value in the cast.
    if (rays > 0) g_probeRays.fetch_add(static_cast<uint64_t>(rays), std::memory_order_relaxed);
}

void CountPerceivedStimulus() {
    g_perceived.fetch_add(1, std::memory_order_relaxed);
}

void ResetPerceptionRunTotals() {
    StimulusRing::ResetPostedCount();
    g_probeRays.store(0, std::memory_order_relaxed);
    g_perceived.store(0, std::memory_order_relaxed);
}

std::string DescribeStimuli() {
    const PerceptionRunTotals t = GetPerceptionRunTotals();
    char line[256];
    std::snprintf(line, sizeof(line), "%" PRIu64 " posted, %" PRIu64 " probe rays, %" PRIu64 " perceived",
                  t.posted, t.probeRays, t.perceived);
    return line;
}

namespace {

const RunSummary::Registration kStimuliSummary{"stimuli", &DescribeStimuli};

}  // namespace
