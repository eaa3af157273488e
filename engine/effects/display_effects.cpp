/*
 * Keeps an on/off flag for each pair of entity and effect in one map behind a mutex. The entity's
 * address is the key, so its entries must be released before another entity can reuse that
 * address.
 */
#include "engine/effects/display_effects.h"

#include <map>
#include <mutex>
#include <utility>

namespace {

std::mutex g_lock;

std::map<std::pair<const WorldEntity*, uint64_t>, bool>& Effects() {
    static auto* effects = new std::map<std::pair<const WorldEntity*, uint64_t>, bool>;
    return *effects;
}

}  // namespace

namespace Entity {

void SetDisplayEffect(const WorldEntity* entity, uint64_t effect, bool on) {
    if (entity == nullptr) return;
    const std::lock_guard hold(g_lock);
    Effects()[{entity, effect}] = on;
}

bool IsDisplayEffectOn(const WorldEntity* entity, uint64_t effect) {
    const std::lock_guard hold(g_lock);
    const auto found = Effects().find({entity, effect});
    return found != Effects().end() && found->second;
}

void ReleaseDisplayEffects(const WorldEntity* entity) {
    const std::lock_guard hold(g_lock);
    // Pairs sort by entity first, and 0 is the lowest effect key, so this finds the entity's first
    // entry and the rest follow it directly.
    auto at = Effects().lower_bound({entity, 0});
    while (at != Effects().end() && at->first.first == entity) at = Effects().erase(at);
}

}  // namespace Entity
