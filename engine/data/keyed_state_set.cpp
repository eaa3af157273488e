/*
 * Keeps one heap-made set behind an atomic pointer: Create publishes it, Get reads it and Destroy
 * takes it away. Membership is a linear search of an unsorted vector, done under the set's own
 * mutex.
 */
#include "engine/data/keyed_state_set.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<KeyedStateSet*> g_set{nullptr};
}  // namespace

KeyedStateSet* KeyedStateSet::Get() {
    return g_set.load(std::memory_order_acquire);
}

KeyedStateSet* KeyedStateSet::Create() {
    if (KeyedStateSet* set = Get()) return set;
    auto* set = new KeyedStateSet;
    g_set.store(set, std::memory_order_release);
    return set;
}

void KeyedStateSet::Destroy() {
    delete g_set.exchange(nullptr, std::memory_order_acq_rel);
}

bool KeyedStateSet::IsSet(uint64_t key) const {
    const std::lock_guard hold(mutex_);
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

void KeyedStateSet::Set(uint64_t key, bool on) {
    const std::lock_guard hold(mutex_);
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    // Testing the search result first keeps each key stored at most once, so a single erase clears
    // it.
    if (on && found == keys_.end()) keys_.push_back(key);
    if (!on && found != keys_.end()) keys_.erase(found);
}
