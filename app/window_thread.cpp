#include "app/window_thread.h"

#include <atomic>

#include "app/platform/window_input.h"
#include "app/program_main.h"
#include "engine/window.h"

namespace {
std::atomic<bool> g_revealed{false};

// Slides are numbered files under the data root; none are shipped, so the slideshow ends
// at once.
void LoadingSlideshow() {}

}  // namespace

void WindowThreadMain(void*) {
    CreateMainWindow(GetWindowInput());
    ProgramStartState& start = GetProgramStartState();
    start.windowCheckResult.store(GetPlatformWindow() != 0 ? 1 : 0, std::memory_order_release);
    start.windowReady.store(1, std::memory_order_release);
}

void LoadingScreenThreadMain(void*) {
    LoadingSlideshow();
}

void RevealMainWindowOnce() {
    if (g_revealed.exchange(true)) return;
    OsShowWindow(GetPlatformWindow(), kShowShow);
}

bool IsMainWindowRevealed() {
    return g_revealed.load();
}

void ResetMainWindowRevealed() {
    g_revealed.store(false);
}
