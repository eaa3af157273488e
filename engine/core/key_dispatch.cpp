/*
 * Keeps one record per key behind a mutex: Dispatch counts the call, stores its arguments and
 * returns the answer set earlier. The target is tested for null and otherwise plays no part, so
 * different targets share a key's record.
 */
#include "engine/core/key_dispatch.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace {

struct KeyRecord {
    int64_t answer = 0;
    uint64_t count = 0;
    uint64_t arguments[KeyDispatch::kMaxArguments] = {};
};

struct State {
    std::mutex mutex;
    std::unordered_map<uint64_t, KeyRecord> keys;
};

State& GetState() {
    // Never deleted, so it stays usable while other statics are destroyed at exit.
    static State* state = new State;
    return *state;
}

}  // namespace

namespace KeyDispatch {

int64_t Dispatch(const void* target, uint64_t key, const uint64_t* arguments, int32_t count) {
    if (target == nullptr) return 0;
    State& state = GetState();
    const std::lock_guard hold(state.mutex);
    KeyRecord& record = state.keys[key];
    ++record.count;
    const int32_t kept = std::clamp(count, 0, kMaxArguments);
    // Places past the count are zeroed so nothing of an earlier call remains: a count of 2 leaves
    // a, b, 0, 0. A count of 6 keeps the first four, and a negative one reads no arguments.
    for (int32_t i = 0; i < kMaxArguments; ++i) record.arguments[i] = i < kept ? arguments[i] : 0;
    return record.answer;
}

void SetAnswer(uint64_t key, int64_t answer) {
    State& state = GetState();
    const std::lock_guard hold(state.mutex);
    state.keys[key].answer = answer;
}

uint64_t Count(uint64_t key) {
    State& state = GetState();
    const std::lock_guard hold(state.mutex);
    // Uses find because indexing would add a record for a key merely asked about.
    const auto found = state.keys.find(key);
    return found != state.keys.end() ? found->second.count : 0;
}

void LastArguments(uint64_t key, uint64_t (&out)[kMaxArguments]) {
    State& state = GetState();
    const std::lock_guard hold(state.mutex);
    const auto found = state.keys.find(key);
    for (int32_t i = 0; i < kMaxArguments; ++i)
        out[i] = found != state.keys.end() ? found->second.arguments[i] : 0;
}

void ResetForTests() {
    State& state = GetState();
    const std::lock_guard hold(state.mutex);
    state.keys.clear();
}

}  // namespace KeyDispatch
