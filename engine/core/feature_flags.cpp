/*
 * Holds just the keys that are on in a mutex-guarded set, so an unknown key reads as off and
 * setting a flag twice changes nothing.
 */
#include "engine/core/feature_flags.h"

#include <mutex>
#include <unordered_set>

namespace {

std::mutex g_lock;
std::unordered_set<uint64_t> g_on;

}  // namespace

bool IsFeatureOn(uint64_t key) {
    const std::lock_guard hold(g_lock);
    return g_on.count(key) != 0;
}

void SetFeature(uint64_t key, bool on) {
    const std::lock_guard hold(g_lock);
    if (on)
        g_on.insert(key);
    else
        g_on.erase(key);
}

void ResetFeatures() {
    const std::lock_guard hold(g_lock);
    g_on.clear();
}
