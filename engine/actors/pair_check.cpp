/*
 * Decides whether two entities may pair under a key, from their liveness and a mutex-guarded set
 * of refusals that grows until Reset.
 */
#include "engine/actors/pair_check.h"

#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex g_lock;
// Entities are told apart by address alone. After Refuse(a, 5), key 5 fails for a with any
// partner, in either argument order, while key 6 is unaffected.
std::set<std::pair<const WorldEntity*, uint64_t>> g_refused;

// The caller must hold g_lock.
bool IsRefused(const WorldEntity* entity, uint64_t key) {
    return g_refused.count({entity, key}) != 0;
}

}  // namespace

bool PairCheck::Passes(const WorldEntity* a, const WorldEntity* b, uint64_t key) {
    if (a == nullptr || b == nullptr || a == b || key == 0) return false;
    if (!a->GetHandle().IsLive() || !b->GetHandle().IsLive()) return false;
    const std::lock_guard hold(g_lock);
    return !IsRefused(a, key) && !IsRefused(b, key);
}

void PairCheck::Refuse(const WorldEntity* entity, uint64_t key) {
    const std::lock_guard hold(g_lock);
    g_refused.insert({entity, key});
}

void PairCheck::Reset() {
    const std::lock_guard hold(g_lock);
    g_refused.clear();
}
