#pragma once

// The engine's memory diagnostics as the developer's memory page drives them: the tracked
// heap (one selected heap id, 0 for none), the engine's switch bytes and option values the
// page binds, and the memory actions it runs, each counted and said on channel 1.

#include <cstdint>

struct EngineMemorySwitches {
    static constexpr int32_t kByteCount = 20;

    uint8_t bytes[kByteCount];
    uint8_t objectBytes[2][2];  // two engine objects, each with two switch bytes
    int32_t listA;              // the tracking detail, 0 to 3
    int32_t listB;              // the heap id whose blocks the engine logs; 0 for none
};
EngineMemorySwitches* GetEngineMemorySwitches();

int32_t GetTrackedHeapId();
void SelectTrackedHeap(int32_t heapId);

// The engine memory actions the page offers, by number.
constexpr int32_t kEngineMemoryActionCount = 8;
void RunEngineMemoryAction(int32_t action);
int32_t EngineMemoryActionsRun(int32_t action);

// Switches, selection and action counts back to zero.
void ResetEngineMemorySwitchesForTests();
