#include "app/window_thread.h"

#include <atomic>

#include "app/platform/window_input.h"
#include "app/program_main.h"
#include "engine/platform/os.h"
#include "engine/render/display.h"

namespace {
// Two threads may reveal at once; the exchange lets exactly one make the show call.
std::atomic<bool> g_revealed{false};
}  // namespace

void WindowThreadMain(void*) {
    ThreadBodyBegin();
    CreateMainWindow(GetWindowInput());
    ProgramStartState& start = GetProgramStartState();
    start.windowCheckResult.store(Display::Check(), std::memory_order_release);
    Display::AttachOutput();
    start.windowReady.store(1, std::memory_order_release);
    ThreadBodyEnd();
}

void RevealMainWindowOnce() {
    if (g_revealed.exchange(true)) return;
    Display::Show(true);
}

bool IsMainWindowRevealed() {
    return g_revealed.load();
}

void ResetMainWindowRevealed() {
    g_revealed.store(false);
}
