/*
 * Keeps the quit request in one atomic flag; writes made before RequestQuit are visible to a
 * thread that sees it set.
 */
#include "engine/core/quit.h"

#include <atomic>

namespace {
std::atomic<bool> g_quit{false};
}

bool IsQuitRequested() {
    return g_quit.load(std::memory_order_acquire);
}
void RequestQuit() {
    g_quit.store(true, std::memory_order_release);
}
void ResetQuit() {
    g_quit.store(false, std::memory_order_release);
}
