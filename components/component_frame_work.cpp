/*
 * Counts frame work and late steps per slot in two arrays of atomic counters and turns them into
 * one line of text. Writers and readers share the same range test, so a slot outside 0 to 31 is
 * dropped when noted and reads as 0. Describe reaches the run summary through a registration
 * object built during static initialisation.
 */
#include "components/component_frame_work.h"

#include <atomic>

#include "engine/core/run_summary.h"

namespace {

// Relaxed order is enough because no other data is published through a counter. Describe may
// therefore pair a tick count with a late count read a moment later.
std::atomic<uint64_t> g_ticks[ComponentFrameWork::kSlotCount];
std::atomic<uint64_t> g_lateTicks[ComponentFrameWork::kSlotCount];

bool InTable(int32_t slot) {
    return slot >= 0 && slot < ComponentFrameWork::kSlotCount;
}

const RunSummary::Registration kComponentSummary{"components", &ComponentFrameWork::Describe};

}  // namespace

namespace ComponentFrameWork {

void Note(int32_t slot) {
    if (InTable(slot)) g_ticks[slot].fetch_add(1, std::memory_order_relaxed);
}

void NoteLate(int32_t slot) {
    if (InTable(slot)) g_lateTicks[slot].fetch_add(1, std::memory_order_relaxed);
}

uint64_t Count(int32_t slot) {
    return InTable(slot) ? g_ticks[slot].load(std::memory_order_relaxed) : 0;
}

uint64_t LateCount(int32_t slot) {
    return InTable(slot) ? g_lateTicks[slot].load(std::memory_order_relaxed) : 0;
}

std::string Describe() {
    std::string text;
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        const uint64_t ticks = Count(slot);
        const uint64_t late = LateCount(slot);
        if (ticks == 0 && late == 0) continue;
        if (!text.empty()) text += "; ";
        text += "slot " + std::to_string(slot) + ": " + std::to_string(ticks) + " ticked, " +
                std::to_string(late) + " late";
    }
    return text.empty() ? "none ticked" : text;
}

void Reset() {
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        g_ticks[slot].store(0, std::memory_order_relaxed);
        g_lateTicks[slot].store(0, std::memory_order_relaxed);
    }
}

}  // namespace ComponentFrameWork
