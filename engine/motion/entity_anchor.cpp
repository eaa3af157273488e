/*
 * Maps entity pointers to anchors under one lock; the entity itself is never read, only its
 * address.
 */
#include "engine/motion/entity_anchor.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;

// Node-based: an anchor found stays where it is while others are added.
std::unordered_map<const WorldEntity*, Anchor>& Anchors() {
    static auto* anchors = new std::unordered_map<const WorldEntity*, Anchor>;
    return *anchors;
}

}  // namespace

namespace Entity {

// The result is used after the lock is dropped, so it must not be kept past ReleaseAnchor for that
// entity; a later SetAnchor changes it in place.
const Anchor* GetAnchor(const WorldEntity* entity) {
    const std::lock_guard hold(g_lock);
    const auto found = Anchors().find(entity);
    return found != Anchors().end() ? &found->second : nullptr;
}

void SetAnchor(const WorldEntity* entity, const Transform& transform) {
    if (entity == nullptr) return;
    const std::lock_guard hold(g_lock);
    Anchors()[entity] = Anchor{transform};
}

void ReleaseAnchor(const WorldEntity* entity) {
    const std::lock_guard hold(g_lock);
    Anchors().erase(entity);
}

}  // namespace Entity
