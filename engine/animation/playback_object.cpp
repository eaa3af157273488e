/*
 * Keeps two independent process-wide switches, starting available and not suppressed. Relaxed
 * atomics make each access whole but order no other memory around it.
 */
#include "engine/animation/playback_object.h"

#include <atomic>

namespace {

std::atomic<bool> g_available{true};
std::atomic<bool> g_suppressed{false};

}  // namespace

namespace PlaybackService {

bool IsAvailable() {
    return g_available.load(std::memory_order_relaxed);
}
void SetAvailable(bool available) {
    g_available.store(available, std::memory_order_relaxed);
}
bool IsSuppressed() {
    return g_suppressed.load(std::memory_order_relaxed);
}
void SetSuppressed(bool suppressed) {
    g_suppressed.store(suppressed, std::memory_order_relaxed);
}

}  // namespace PlaybackService
