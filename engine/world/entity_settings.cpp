/*
 * Checks settings against their ranges and keeps a bounded set of the accepted ones by address.
 * Submit and Withdraw write the `validated` byte under the same lock as the set, so the two change
 * together. Refusals are counted until Reset.
 */
#include "engine/world/entity_settings.h"

#include <mutex>
#include <unordered_set>

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_set<const EntitySettings*> filed;
    uint64_t refused = 0;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

bool InRange(const EntitySettings& settings) {
    // Both limits are inclusive, here and for the channels; one value out of range refuses the
    // whole settings.
    if (settings.mode < 0 || settings.mode > EntitySettings::kMaxMode) return false;
    for (const EntitySettings::Channel& channel : settings.channels)
        if (channel.value < 0 || channel.value > EntitySettings::kMaxChannelValue) return false;
    return true;
}

}  // namespace

namespace SettingsValidation {

bool Submit(EntitySettings* settings) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    // Settings already filed take no new place, so they can be submitted again when the set is
    // full.
    const bool known = registry.filed.count(settings) != 0;
    if (!InRange(*settings) || (!known && registry.filed.size() >= static_cast<size_t>(kCapacity))) {
        // Filed settings that have since gone out of range lose their place, which frees it for
        // others.
        if (known) registry.filed.erase(settings);
        settings->validated = 0;
        ++registry.refused;
        return false;
    }
    registry.filed.insert(settings);
    settings->validated = 1;
    return true;
}

void Withdraw(EntitySettings* settings) {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    // Settings that were not filed keep their `validated` byte as it is.
    if (registry.filed.erase(settings) != 0) settings->validated = 0;
}

int32_t FiledCount() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    return static_cast<int32_t>(registry.filed.size());
}

uint64_t RefusedCount() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    return registry.refused;
}

void Reset() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> hold(registry.lock);
    registry.filed.clear();
    registry.refused = 0;
}

}  // namespace SettingsValidation
