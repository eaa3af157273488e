/*
 * Keeps for each target a map from an id to the id shown in its place, and a process-wide table
 * that finds targets by their own id. One mutex guards that table alone; a target's own map and
 * swap count are changed and read without it.
 */
#include "engine/world/swap_targets.h"

#include <mutex>

namespace {

struct Targets {
    std::mutex lock;
    std::map<uint64_t, SwapTarget*> byId;
};

Targets& TheTargets() {
    // Allocated once and never freed, so the table is still there for code that runs during static
    // destruction.
    static auto* targets = new Targets;
    return *targets;
}

}  // namespace

void SwapTarget::Swap(SwapTarget* target, uint64_t from, uint64_t to, uint64_t /*third*/, int32_t /*flag*/) {
    if (target == nullptr) return;
    target->shown[from] = to;
    ++target->swaps;
}

uint64_t SwapTarget::Shown(const SwapTarget* target, uint64_t id) {
    const auto found = target->shown.find(id);
    return found != target->shown.end() ? found->second : id;
}

namespace SwapTargets {

SwapTarget* Find(uint64_t id) {
    Targets& targets = TheTargets();
    const std::lock_guard hold(targets.lock);
    const auto found = targets.byId.find(id);
    return found != targets.byId.end() ? found->second : nullptr;
}

void Add(SwapTarget* target) {
    if (target == nullptr) return;
    Targets& targets = TheTargets();
    const std::lock_guard hold(targets.lock);
    targets.byId[target->id] = target;
}

void Reset() {
    Targets& targets = TheTargets();
    const std::lock_guard hold(targets.lock);
    targets.byId.clear();
}

}  // namespace SwapTargets
