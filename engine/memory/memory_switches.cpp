/*
 * Holds process-wide debug state: a plain switch struct shared by pointer, and an atomic tracked
 * heap id and run count per action. Running an action here only counts and logs it.
 */
#include "engine/memory/memory_switches.h"

#include <atomic>

#include "engine/core/log.h"

namespace {

EngineMemorySwitches g_switches = {};
std::atomic<int32_t> g_trackedHeap{0};
std::atomic<int32_t> g_actions[kEngineMemoryActionCount] = {};

}  // namespace

// The pointer stays valid for the whole run, as a reset overwrites the same object.
EngineMemorySwitches* GetEngineMemorySwitches() {
    return &g_switches;
}

int32_t GetTrackedHeapId() {
    return g_trackedHeap.load(std::memory_order_relaxed);
}

void SelectTrackedHeap(int32_t heapId) {
    g_trackedHeap.store(heapId, std::memory_order_relaxed);
}

void RunEngineMemoryAction(int32_t action) {
    // An unknown action is neither counted nor logged.
    if (action < 0 || action >= kEngineMemoryActionCount) return;
    g_actions[action].fetch_add(1, std::memory_order_relaxed);
    LogToChannel(1, "memory action %d", action);
}

int32_t EngineMemoryActionsRun(int32_t action) {
    return action >= 0 && action < kEngineMemoryActionCount ? g_actions[action].load() : 0;
}

void ResetEngineMemorySwitchesForTests() {
    g_switches = {};
    g_trackedHeap = 0;
    for (std::atomic<int32_t>& count : g_actions) count = 0;
}
