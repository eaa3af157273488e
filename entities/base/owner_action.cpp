/*
 * Limits how often each owner is evaluated, with a fixed table of windows under one mutex.
 * EvaluateOwnerAction finds or claims the owner's window, restarts it once its length has passed,
 * then counts the evaluation or refuses it. The totals are atomics, so they can be read without
 * the lock.
 */
#include "entities/base/owner_action.h"

#include <atomic>
#include <mutex>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/entity_now.h"

namespace {

// One owner's window: when it opened and how many evaluations it has given.
struct OwnerWindow {
    EntityHandle owner;
    GameTime opened = 0;
    int32_t count = 0;
};

std::mutex g_lock;
OwnerWindow g_windows[OwnerAction::kOwnerCapacity];
std::atomic<uint64_t> g_evaluated{0};
std::atomic<uint64_t> g_refused{0};

// The owner's window, else a free one (its owner gone), else the one opened longest ago.
OwnerWindow* WindowOfLocked(const EntityHandle& owner) {
    OwnerWindow* oldest = &g_windows[0];
    OwnerWindow* free = nullptr;
    for (OwnerWindow& window : g_windows) {
        if (window.owner == owner) return &window;
        // A free slot is only noted here, since the owner's own window may still follow.
        if (free == nullptr && window.owner.Resolve() == nullptr) free = &window;
        if (window.opened < oldest->opened) oldest = &window;
    }
    // With all slots held by living owners, the one opened longest ago loses its window and count.
    OwnerWindow* taken = free != nullptr ? free : oldest;
    *taken = OwnerWindow{owner, kNeverTime, 0};
    return taken;
}

}  // namespace

uint8_t OwnerAction::gEvaluationSwitch = 0;

uint64_t OwnerAction::EvaluatedCount() {
    return g_evaluated.load(std::memory_order_relaxed);
}

uint64_t OwnerAction::RefusedCount() {
    return g_refused.load(std::memory_order_relaxed);
}

void OwnerAction::Reset() {
    const std::lock_guard hold(g_lock);
    for (OwnerWindow& window : g_windows) window = OwnerWindow{};
    g_evaluated.store(0, std::memory_order_relaxed);
    g_refused.store(0, std::memory_order_relaxed);
}

uint64_t EvaluateOwnerAction(WorldEntity* owner, const void* /*record*/, bool /*flag*/) {
    if (owner == nullptr) return 0;
    const GameTime now = NowOf(owner);
    const std::lock_guard hold(g_lock);
    OwnerWindow* window = WindowOfLocked(owner->GetHandle());
    // The window is fixed, not sliding: evaluations at 0, 4 and 9 seconds use up the limit, one at
    // 9.5 is refused, and one at 10 opens a new window. A newly claimed window holds kNeverTime
    // and opens at once.
    if (window->opened == kNeverTime || now - window->opened >= SecondsToTime(OwnerAction::kWindowSeconds)) {
        window->opened = now;
        window->count = 0;
    }
    if (window->count >= OwnerAction::kDefaultLimit) {
        g_refused.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    ++window->count;
    g_evaluated.fetch_add(1, std::memory_order_relaxed);
    return 1;
}
