/*
 * Keeps the applied mode and a count of applications in two atomics; relaxed order makes each
 * access whole but does not order the pair.
 */
#include "options/mode_records.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_mode{0};
std::atomic<int32_t> g_applications{0};

}  // namespace

void ApplyModeByIndex(int32_t mode) {
    // An index of -1 or 4 leaves both atomics alone.
    if (mode < 0 || mode >= kModeCount) return;
    g_mode.store(mode, std::memory_order_relaxed);
    g_applications.fetch_add(1, std::memory_order_relaxed);
}

int32_t GetAppliedModeIndex() {
    return g_mode.load(std::memory_order_relaxed);
}

int32_t GetModeApplications() {
    return g_applications.load(std::memory_order_relaxed);
}

void ResetModeRecordsForTests() {
    g_mode.store(0, std::memory_order_relaxed);
    g_applications.store(0, std::memory_order_relaxed);
}
