/*
 * Keeps one static flag record and a separate loaded switch. The switch only decides whether
 * GetLevelState gives the record out, so flags outlast an unload.
 */
#include "engine/data/level_state.h"

namespace {

LevelState g_state;
std::atomic<bool> g_loaded{true};

}  // namespace

void LevelState::SetFlag(int32_t bit, bool on) {
    // The shifted one is 64 bits wide to reach bit 49; `bit` must be 0 to 63.
    const uint64_t mask = uint64_t{1} << bit;
    if (on)
        flags.fetch_or(mask, std::memory_order_relaxed);
    else
        flags.fetch_and(~mask, std::memory_order_relaxed);
}

LevelState* GetLevelState() {
    return g_loaded.load(std::memory_order_relaxed) ? &g_state : nullptr;
}

void SetLevelLoaded(bool loaded) {
    g_loaded.store(loaded, std::memory_order_relaxed);
}

void ResetLevelState() {
    g_state.flags.store(0, std::memory_order_relaxed);
    g_loaded.store(true, std::memory_order_relaxed);
}
