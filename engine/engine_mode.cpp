/*
 * Keeps one atomic on/off flag per engine mode; a mode number out of range reads as off, and
 * setting it does nothing.
 */
#include "engine/engine_mode.h"

#include <atomic>

namespace {
std::atomic<bool> g_modes[kEngineModeCount];
}  // namespace

bool IsEngineModeOn(int32_t mode) {
    // The range tests come first so that the array is never indexed out of bounds. Relaxed order
    // suffices for the flag alone but orders no other data around it.
    return mode >= 0 && mode < kEngineModeCount && g_modes[mode].load(std::memory_order_relaxed);
}

void SetEngineMode(int32_t mode, bool on) {
    if (mode >= 0 && mode < kEngineModeCount) g_modes[mode].store(on, std::memory_order_relaxed);
}

void ResetEngineModes() {
    for (std::atomic<bool>& mode : g_modes) mode.store(false, std::memory_order_relaxed);
}
