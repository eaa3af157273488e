/*
 * Keeps process-wide tallies of assignment runs, choices given and distinct member ids, with
 * relaxed atomics for the two counters and a mutex around the id set. The counters change outside
 * the mutex, so totals read during a concurrent count can mix older and newer values.
 */
#include "knowledge/target_assignment_counts.h"

#include <atomic>
#include <mutex>
#include <set>

namespace {

std::atomic<uint64_t> g_runs{0};
std::atomic<uint64_t> g_choices{0};
std::mutex g_membersMutex;
std::set<int32_t> g_members;

}  // namespace

void CountAssignmentRun() {
    g_runs.fetch_add(1, std::memory_order_relaxed);
}

void CountTargetAssigned(int32_t memberId) {
    g_choices.fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard hold(g_membersMutex);
    g_members.insert(memberId);
}

TargetAssignmentTotals GetTargetAssignmentTotals() {
    const std::lock_guard hold(g_membersMutex);
    return {g_runs.load(std::memory_order_relaxed), g_choices.load(std::memory_order_relaxed),
            g_members.size()};
}

void ResetTargetAssignmentTotals() {
    g_runs.store(0, std::memory_order_relaxed);
    g_choices.store(0, std::memory_order_relaxed);
    const std::lock_guard hold(g_membersMutex);
    g_members.clear();
}
