/*
 * Remembers the ids of entities whose own animation is off, and copies transforms onto followers
 * while counting the copies. Only the off state is stored, so an id not in the set reads as on,
 * and a reset switches every entity back on. The lock guards the set; the count is an atomic
 * beside it.
 */
#include "engine/motion/entity_follow.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

namespace {

struct Followers {
    std::mutex lock;
    std::unordered_set<int64_t> ownAnimationOff;
};

Followers& All() {
    // Allocated once and not deleted, so the set stays usable while other statics are destroyed at
    // exit.
    static Followers* const followers = new Followers;
    return *followers;
}

std::atomic<uint64_t> g_follows{0};

}  // namespace

namespace Entity {

void EnableOwnAnimation(const WorldEntity* entity, int32_t on) {
    if (entity == nullptr) return;
    Followers& all = All();
    const std::lock_guard hold(all.lock);
    if (on != 0) {
        all.ownAnimationOff.erase(entity->id);
    } else {
        all.ownAnimationOff.insert(entity->id);
    }
}

bool IsOwnAnimationEnabled(const WorldEntity* entity) {
    if (entity == nullptr) return false;
    Followers& all = All();
    const std::lock_guard hold(all.lock);
    return all.ownAnimationOff.count(entity->id) == 0;
}

void FollowTransform(WorldEntity* entity, const Transform& transform) {
    if (entity == nullptr) return;
    entity->transform = transform;
    // Relaxed order suits a bare tally: reading the count does not promise that the transform
    // written before it is visible to that thread.
    g_follows.fetch_add(1, std::memory_order_relaxed);
}

uint64_t CountFollows() {
    return g_follows.load(std::memory_order_relaxed);
}

void ResetFollowers() {
    Followers& all = All();
    const std::lock_guard hold(all.lock);
    all.ownAnimationOff.clear();
    g_follows.store(0);
}

}  // namespace Entity
