/*
 * Tallies look activity in process-wide counters and turns them into one line of text. The Count
 * functions add to the counters from any thread, GetLookRunTotals copies them out, and
 * DescribeLook formats that copy when the run summary asks for it. The atomics are relaxed because
 * they only count and order no other data.
 */
#include "targeting/look/look_run_counts.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"

namespace {

constexpr int32_t kSourceCount = static_cast<int32_t>(LookSource::Count);

// Controllers answer from whichever thread ticks their owner.
std::atomic<uint64_t> g_points[kSourceCount];
std::atomic<uint64_t> g_requestUsers{0};
std::atomic<uint64_t> g_requestUpdates{0};

}  // namespace

// Each counter is loaded on its own, so totals read while other threads are counting may mix
// slightly different moments.
LookRunTotals GetLookRunTotals() {
    LookRunTotals totals{};
    for (int32_t i = 0; i < kSourceCount; ++i) totals.points[i] = g_points[i].load(std::memory_order_relaxed);
    totals.requestUsers = g_requestUsers.load(std::memory_order_relaxed);
    totals.requestUpdates = g_requestUpdates.load(std::memory_order_relaxed);
    return totals;
}

void CountLookPoint(LookSource source) {
    // The source is the array index, unchecked, so it must be below LookSource::Count; Glance, for
    // instance, adds to element 4.
    g_points[static_cast<int32_t>(source)].fetch_add(1, std::memory_order_relaxed);
}

void CountRequestUser() {
    g_requestUsers.fetch_add(1, std::memory_order_relaxed);
}

void CountRequestUpdate() {
    g_requestUpdates.fetch_add(1, std::memory_order_relaxed);
}

void ResetLookRunTotals() {
    for (std::atomic<uint64_t>& points : g_points) points.store(0, std::memory_order_relaxed);
    g_requestUsers.store(0, std::memory_order_relaxed);
    g_requestUpdates.store(0, std::memory_order_relaxed);
}

std::string DescribeLook() {
    const LookRunTotals t = GetLookRunTotals();
    char line[512];
    // The arguments do not simply follow the enum: requestUsers stands between points[7] and
    // points[8], and requestUpdates comes last. A new LookSource needs both a conversion and an
    // argument here.
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " fixed points, %" PRIu64 " entity points, %" PRIu64
                  " at the player's eyes, %" PRIu64 " ahead of the eyes, %" PRIu64
                  " glances at known entities, %" PRIu64 " random glances, %" PRIu64
                  " straight ahead, %" PRIu64 " from the target request; %" PRIu64
                  " target request users, %" PRIu64 " at the owners' own points, %" PRIu64
                  " along the owners' look, %" PRIu64 " at parts of entities, %" PRIu64
                  " at tracked characters, %" PRIu64 " along paths, %" PRIu64 " target request updates",
                  t.points[0], t.points[1], t.points[2], t.points[3], t.points[4], t.points[5], t.points[6],
                  t.points[7], t.requestUsers, t.points[8], t.points[9], t.points[10], t.points[11],
                  t.points[12], t.requestUpdates);
    return line;
}

namespace {

const RunSummary::Registration kLookSummary{"look controllers", &DescribeLook};

}  // namespace
