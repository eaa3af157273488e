/*
 * Keeps process-wide totals of sight work in relaxed atomic counters and turns them into one line
 * of text. The two Count functions add to the totals, GetSightRunTotals copies them into a plain
 * struct, and DescribeSight formats that copy. A static registration hands DescribeSight to the
 * run summary under the name "sight". The totals grow until ResetSightRunTotals clears them.
 */
#include "navigation/sight/sight_run_counts.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"

namespace {

std::atomic<uint64_t> g_issues{0};
std::atomic<uint64_t> g_targets{0};
std::atomic<uint64_t> g_rays{0};
std::atomic<uint64_t> g_results{0};
std::atomic<uint64_t> g_levels[5];
std::atomic<uint64_t> g_located{0};

uint64_t Load(const std::atomic<uint64_t>& value) {
    return value.load(std::memory_order_relaxed);
}

}  // namespace

// Every counter is loaded on its own, so a copy taken while another thread counts can hold one
// part of an event without the rest.
SightRunTotals GetSightRunTotals() {
    SightRunTotals totals{Load(g_issues), Load(g_targets), Load(g_rays), Load(g_results), {},
                          Load(g_located)};
    for (int32_t level = 1; level <= 4; ++level) totals.levels[level] = Load(g_levels[level]);
    return totals;
}

void CountSightIssue(uint32_t targets, uint32_t rays) {
    // A step without targets is not counted at all, and any rays passed with it are dropped too.
    if (targets == 0) return;
    g_issues.fetch_add(1, std::memory_order_relaxed);
    g_targets.fetch_add(targets, std::memory_order_relaxed);
    g_rays.fetch_add(rays, std::memory_order_relaxed);
}

void CountSightResult(int32_t level, bool located) {
    g_results.fetch_add(1, std::memory_order_relaxed);
    if (located) g_located.fetch_add(1, std::memory_order_relaxed);
    // A level outside 1 to 4 still adds to the results but to no level, so the levels can sum to
    // less than the results.
    if (level >= 1 && level <= 4) g_levels[level].fetch_add(1, std::memory_order_relaxed);
}

void ResetSightRunTotals() {
    for (std::atomic<uint64_t>* value : {&g_issues, &g_targets, &g_rays, &g_results, &g_located})
        value->store(0, std::memory_order_relaxed);
    for (std::atomic<uint64_t>& level : g_levels) level.store(0, std::memory_order_relaxed);
}

std::string DescribeSight() {
    const SightRunTotals t = GetSightRunTotals();
    char line[384];
    // Nine numbers of at most 20 digits and 165 characters of text make 345, which fits the 384
    // bytes. The rays are printed before the targets, unlike the field order.
    std::snprintf(line, sizeof(line),
                  "%" PRIu64 " issue steps sent %" PRIu64 " rays toward %" PRIu64 " targets; %" PRIu64
                  " results read: %" PRIu64 " unseen, %" PRIu64 " in line of sight, %" PRIu64
                  " in the secondary view, %" PRIu64 " in the primary view; %" PRIu64
                  " observed on the navigation surface",
                  t.issues, t.rays, t.targets, t.results, t.levels[1], t.levels[2], t.levels[3], t.levels[4],
                  t.located);
    return line;
}

namespace {

const RunSummary::Registration kSightSummary{"sight", &DescribeSight};

}  // namespace
