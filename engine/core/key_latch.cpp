/*
 * Keeps two linear lists behind one mutex: default keys by latch address, and the latest
 * publication by channel. Register and Publish replace a matching entry or append a new one, so
 * neither list holds duplicates. Latches are compared by address and never read or written here,
 * and publishing does not require a registered latch.
 */
#include "engine/core/key_latch.h"

#include <mutex>
#include <vector>

namespace {

struct LatchState {
    std::mutex mutex;
    std::vector<std::pair<uint64_t*, uint64_t>> latches;
    std::vector<KeyLatchPublication> latest;  // one per channel
    int32_t publications = 0;
};

LatchState& State() {
    static LatchState* state = new LatchState;
    return *state;
}

}  // namespace

namespace KeyLatch {

void Register(uint64_t* latch, uint64_t defaultKey) {
    if (latch == nullptr) return;
    LatchState& state = State();
    std::lock_guard hold(state.mutex);
    for (auto& entry : state.latches) {
        if (entry.first != latch) continue;
        // Registering a latch again replaces its default in place; a second entry would never be
        // found, since lookups stop at the first match.
        entry.second = defaultKey;
        return;
    }
    state.latches.emplace_back(latch, defaultKey);
}

bool IsRegistered(const uint64_t* latch) {
    LatchState& state = State();
    std::lock_guard hold(state.mutex);
    for (const auto& entry : state.latches) {
        if (entry.first == latch) return true;
    }
    return false;
}

uint64_t DefaultOf(const uint64_t* latch) {
    LatchState& state = State();
    std::lock_guard hold(state.mutex);
    for (const auto& entry : state.latches) {
        if (entry.first == latch) return entry.second;
    }
    // A latch registered with default 0 gives the same result; IsRegistered tells the two apart.
    return 0;
}

void Publish(uint64_t channel, const uint64_t* latch, uint64_t key, int32_t priority, uint64_t constant,
             uint64_t timing, int32_t flags) {
    LatchState& state = State();
    std::lock_guard hold(state.mutex);
    // Replaced publications count too: three on one channel raise this by 3 but leave one kept
    // entry.
    ++state.publications;
    const KeyLatchPublication publication{channel, latch, key, priority, constant, timing, flags};
    for (KeyLatchPublication& kept : state.latest) {
        if (kept.channel != channel) continue;
        kept = publication;
        return;
    }
    state.latest.push_back(publication);
}

const KeyLatchPublication* LastPublished(uint64_t channel) {
    LatchState& state = State();
    std::lock_guard hold(state.mutex);
    for (const KeyLatchPublication& kept : state.latest) {
        if (kept.channel == channel) return &kept;
    }
    return nullptr;
}

int32_t PublicationCount() {
    LatchState& state = State();
    std::lock_guard hold(state.mutex);
    return state.publications;
}

void ResetForTests() {
    LatchState& state = State();
    std::lock_guard hold(state.mutex);
    state.latches.clear();
    state.latest.clear();
    state.publications = 0;
}

}  // namespace KeyLatch
