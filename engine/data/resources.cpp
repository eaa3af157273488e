/*
 * Models resource loading with plain bookkeeping: declared keys, a hold count per key, a log of
 * calls, and key groups, all in one state behind one mutex. The request variants go through Hold,
 * which logs the call and adds a hold if the key is declared; Release logs and takes one hold
 * back. A key must be declared before it is requested, as an earlier request is logged but adds no
 * hold. The mode index is a separate atomic, and HashCombine touches no shared state.
 */
#include "engine/data/resources.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/name_hash.h"

namespace {

struct ResourceState {
    std::mutex mutex;
    std::unordered_set<uint64_t> declared;
    std::unordered_map<uint64_t, int32_t> holds;
    std::vector<Resource::Call> calls;
    std::unordered_map<uint64_t, std::pair<int32_t, std::vector<uint64_t>>> groups;
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

std::atomic<int32_t> g_modeIndex{0};

// Callers already hold the state's mutex; taking it again here would deadlock.
void Record(ResourceState& state, const Resource::Call& call) {
    state.calls.push_back(call);
}

void Hold(uint64_t key, Resource::CallKind kind, int32_t priority, int32_t flag) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    Record(state, {kind, key, priority, flag, 0});
    if (state.declared.count(key) != 0) ++state.holds[key];
}

}  // namespace

namespace Resource {

bool Exists(uint64_t key) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    return state.declared.count(key) != 0;
}

void Request(uint64_t key, int32_t priority, uint64_t, uint64_t, int32_t) {
    Hold(key, CallKind::Request, priority, 0);
}

void RequestDefault(uint64_t key, int32_t priority) {
    Hold(key, CallKind::RequestDefault, priority, 0);
}

void RequestFlagged(uint64_t key, const RequestFlags& flags, uint64_t, uint64_t) {
    Hold(key, CallKind::RequestFlagged, flags.priority, static_cast<int32_t>(flags.flag));
}

void Release(uint64_t key, int32_t flag, int32_t last) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    Record(state, {CallKind::Release, key, 0, flag, last});
    const auto it = state.holds.find(key);
    // Stops at 0, so surplus releases are not carried over: after one request and two releases,
    // one new request makes a declared key ready again.
    if (it != state.holds.end() && it->second > 0) --it->second;
}

bool IsReady(uint64_t key) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    const auto it = state.holds.find(key);
    return state.declared.count(key) != 0 && it != state.holds.end() && it->second > 0;
}

void Declare(uint64_t key) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.declared.insert(key);
}

void SetReady(uint64_t key, bool ready) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.declared.insert(key);
    // Overwrites the count and does not add to it: after three requests, SetReady(key, true)
    // leaves one hold, and a single Release then makes the key not ready.
    state.holds[key] = ready ? 1 : 0;
}

int32_t CallCount() {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    return static_cast<int32_t>(state.calls.size());
}

const Call& CallAt(int32_t index) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    return state.calls.at(static_cast<size_t>(index));
}

int32_t CountCalls(CallKind kind, uint64_t key) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    int32_t count = 0;
    for (const Call& call : state.calls) count += call.kind == kind && call.key == key ? 1 : 0;
    return count;
}

// Leaves the groups in the shared state alone; ResourceGroup::ResetForTests clears those.
void ResetForTests() {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.declared.clear();
    state.holds.clear();
    state.calls.clear();
    g_modeIndex = 0;
}

}  // namespace Resource

namespace ResourceGroup {

void Reserve(uint64_t group, int32_t count, int32_t) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    // Reserving again drops the keys added before. The count is kept to be reported and does not
    // limit Add.
    state.groups[group] = {count, {}};
}

void Add(uint64_t key, uint64_t group) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    // A group that was never reserved is created here with room 0, and a key added twice counts
    // twice in Size.
    state.groups[group].second.push_back(key);
}

int32_t Size(uint64_t group) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    const auto it = state.groups.find(group);
    return it != state.groups.end() ? static_cast<int32_t>(it->second.second.size()) : 0;
}

int32_t Reserved(uint64_t group) {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    const auto it = state.groups.find(group);
    return it != state.groups.end() ? it->second.first : 0;
}

void ResetForTests() {
    ResourceState& state = State();
    std::lock_guard<std::mutex> hold(state.mutex);
    state.groups.clear();
}

}  // namespace ResourceGroup

namespace ModeIndex {

int32_t Get() {
    // Relaxed order suits an index read by itself; it does not make other data written before the
    // store visible to the reader.
    return g_modeIndex.load(std::memory_order_relaxed);
}

void Set(int32_t index) {
    g_modeIndex.store(index, std::memory_order_relaxed);
}

}  // namespace ModeIndex

// Null or empty text returns the seed unchanged. Hashing in pieces equals hashing the joined text:
// continuing with "ab" and then "c" gives the same hash as continuing with "abc".
uint64_t HashCombine(uint64_t seed, const char* text) {
    uint64_t hash = seed;
    for (const char* c = text; c != nullptr && *c != '\0'; ++c) {
        // The byte is widened with its sign, so bytes from 0x80 up also flip the upper 56 bits:
        // 0xE9 enters the xor as 0xFFFFFFFFFFFFFFE9. Another cast would change the hashes of
        // non-ASCII text.
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*c)));
        hash *= kNameHashPrime;
    }
    return hash;
}
