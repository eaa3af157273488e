/*
 * Keeps a list of timed requests for each key and picks the one that answers at read time. Both
 * paths take the same lock, and expired requests are skipped by Read but removed only by the next
 * Request for their key or by Reset.
 */
#include "engine/core/timed_value.h"

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct Override {
    const float* target;
    float value;
    int32_t priority;
    // The first moment at which the override no longer holds.
    GameTime until;
};

std::mutex g_lock;
std::unordered_map<uint64_t, std::vector<Override>> g_overrides;

}  // namespace

void TimedValue::Request(uint64_t key, const float* target, float value, int32_t priority, GameTime duration,
                         int32_t /*zero*/, GameTime now) {
    const std::lock_guard hold(g_lock);
    std::vector<Override>& running = g_overrides[key];
    // Overrides that ran out are dropped here, so a key keeps only its live requests.
    std::erase_if(running, [now](const Override& o) { return o.until <= now; });
    running.push_back(Override{target, value, priority, now + duration});
}

float TimedValue::Read(uint64_t key, float base, GameTime now) {
    const std::lock_guard hold(g_lock);
    const auto found = g_overrides.find(key);
    if (found == g_overrides.end()) return base;
    const Override* best = nullptr;
    // Requests stand in the order they were made, so the >= lets the later of two equal priorities
    // win: of 2, 5, 5 the third answers.
    for (const Override& o : found->second)
        if (now < o.until && (best == nullptr || o.priority >= best->priority)) best = &o;
    return best != nullptr ? best->value : base;
}

void TimedValue::Reset() {
    const std::lock_guard hold(g_lock);
    g_overrides.clear();
}
