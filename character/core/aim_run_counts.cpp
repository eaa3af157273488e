/*
 * Keeps four process-wide counters that the Note functions raise, and turns them into one line of
 * text for the run summary. The static registration hands over DescribeAim, which takes its
 * numbers through Read. Relaxed atomics are enough because no other data is ordered by these
 * counters.
 */
#include "character/core/aim_run_counts.h"

#include <atomic>

#include "engine/core/run_summary.h"

namespace {

std::atomic<uint64_t> g_settleSteps{0};
std::atomic<uint64_t> g_statuses{0};
std::atomic<uint64_t> g_actions{0};
std::atomic<uint64_t> g_heldBack{0};

const RunSummary::Registration kAimSummary{"aim", &DescribeAim};

}  // namespace

namespace AimRunCounts {

void NoteSettleStep() {
    g_settleSteps.fetch_add(1, std::memory_order_relaxed);
}

void NoteStatus() {
    g_statuses.fetch_add(1, std::memory_order_relaxed);
}

// A held-back action raises both counters: five actions with two held back read as actions 5,
// heldBack 2.
void NoteAction(bool heldBack) {
    g_actions.fetch_add(1, std::memory_order_relaxed);
    if (heldBack) g_heldBack.fetch_add(1, std::memory_order_relaxed);
}

Counts Read() {
    // Four separate loads: while jobs still count, the values may come from slightly different
    // moments.
    return Counts{g_settleSteps.load(std::memory_order_relaxed), g_statuses.load(std::memory_order_relaxed),
                  g_actions.load(std::memory_order_relaxed), g_heldBack.load(std::memory_order_relaxed)};
}

void Reset() {
    g_settleSteps.store(0, std::memory_order_relaxed);
    g_statuses.store(0, std::memory_order_relaxed);
    g_actions.store(0, std::memory_order_relaxed);
    g_heldBack.store(0, std::memory_order_relaxed);
}

}  // namespace AimRunCounts

std::string DescribeAim() {
    const AimRunCounts::Counts counts = AimRunCounts::Read();
    // heldBack needs no test, since it rises only together with actions.
    if (counts.settleSteps == 0 && counts.statuses == 0 && counts.actions == 0) return "";
    return std::to_string(counts.settleSteps) + " aim settle steps, " + std::to_string(counts.statuses) +
           " item-use statuses asked; " + std::to_string(counts.actions) + " item actions, " +
           std::to_string(counts.heldBack) + " held back by the team history";
}
