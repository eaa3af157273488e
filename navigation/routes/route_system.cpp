/*
 * Counts searches, and those that reached their goal, in two process-wide atomics, and hands
 * Describe to the run summary through a static registration, so no call is needed to set it up.
 */
#include "navigation/routes/route_system.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>

#include "engine/core/run_summary.h"

namespace RouteSystem {

namespace {

std::atomic<uint64_t> g_searches{0};
std::atomic<uint64_t> g_reached{0};

}  // namespace

void FrameStep() {}

SearchTotals GetSearchTotals() {
    // Two separate relaxed loads: while searches run on other threads, the pair can mix counts of
    // different moments.
    return {g_searches.load(std::memory_order_relaxed), g_reached.load(std::memory_order_relaxed)};
}

void CountSearch(bool reached) {
    g_searches.fetch_add(1, std::memory_order_relaxed);
    if (reached) g_reached.fetch_add(1, std::memory_order_relaxed);
}

void ResetSearchTotals() {
    g_searches.store(0, std::memory_order_relaxed);
    g_reached.store(0, std::memory_order_relaxed);
}

std::string Describe() {
    const SearchTotals t = GetSearchTotals();
    char line[128];
    std::snprintf(line, sizeof(line), "%" PRIu64 " searches, %" PRIu64 " reached their goal", t.searches,
                  t.reached);
    return line;
}

namespace {

const RunSummary::Registration kRouteSummary{"routes", &Describe};

}  // namespace

}  // namespace RouteSystem
