/*
 * Counts gameplay events and keeps a copy of the latest, with one mutex over both so that each
 * call sees them whole.
 */
#include "engine/events/gameplay_events.h"

#include <mutex>

namespace {

std::mutex g_lock;
uint64_t g_count = 0;
GameplayEvent g_last;

}  // namespace

void RecordGameplayEvent(uint64_t name, int32_t count, const char* text, const Vec4& position) {
    const std::lock_guard hold(g_lock);
    ++g_count;
    // A std::string cannot be built from a null pointer, so null text is stored as empty.
    g_last = GameplayEvent{name, count, text != nullptr ? text : "", position};
}

uint64_t GameplayEventCount() {
    const std::lock_guard hold(g_lock);
    return g_count;
}

GameplayEvent LastGameplayEvent() {
    const std::lock_guard hold(g_lock);
    return g_last;
}

void ResetGameplayEvents() {
    const std::lock_guard hold(g_lock);
    g_count = 0;
    g_last = GameplayEvent{};
}
