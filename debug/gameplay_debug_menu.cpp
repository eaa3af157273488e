#include "debug/gameplay_debug_menu.h"

#include <atomic>

namespace {
std::atomic<uint64_t> g_frameSteps{0};
}  // namespace

// The character debug operations join this step with the gameplay debug pages.
void GameplayDebugMenu::FrameStep(AppState*) {
    g_frameSteps.fetch_add(1, std::memory_order_relaxed);
}

uint64_t GameplayDebugMenu::FrameSteps() {
    return g_frameSteps.load(std::memory_order_relaxed);
}
