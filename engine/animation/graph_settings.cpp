/*
 * Stores settings and parameters on the animation component itself, and keeps play modes and
 * refresh counts in a side table keyed by the component's address. Only the side table is guarded
 * by g_lock. Its entries outlive the component until Forget is called.
 */
#include "engine/animation/graph_settings.h"

#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_lock;

struct GraphState {
    int32_t mode = 0;
    uint32_t refreshes = 0;
};

// Call with g_lock held, and keep holding it while using the map or its entries.
std::unordered_map<const AnimationComponent*, GraphState>& Modes() {
    static auto* modes = new std::unordered_map<const AnimationComponent*, GraphState>;
    return *modes;
}

}  // namespace

namespace AnimGraphSettings {

SpawnResult* Apply(AnimationComponent* component, SpawnResult* out, uint64_t setting) {
    // The setting is the override's key and 1 its value; IsApplied takes any non-zero value as
    // applied.
    const bool kept = component != nullptr && AnimationComponent::SetOverrideValue(component, setting, 1);
    *out = SpawnResult{kept ? 0 : 1, nullptr};
    return out;
}

bool IsApplied(const AnimationComponent* component, uint64_t setting) {
    uint64_t value = 0;
    return component != nullptr && AnimationComponent::GetOverrideValue(component, setting, &value) &&
           value != 0;
}

AnimParameter* AddParameter(AnimationComponent* component, uint64_t name,
                            const AnimParameterDescriptor& descriptor) {
    AnimParameter* parameter = AnimationComponent::AddParameter(component, name);
    if (parameter == nullptr) return nullptr;
    // Runs for a parameter that already existed too, so adding a known name again overwrites its
    // kind and capacity with the new descriptor's.
    parameter->kind = static_cast<int32_t>(descriptor.type);
    parameter->capacity = static_cast<int32_t>(descriptor.pointCount);
    return parameter;
}

AnimParameter* GetParameter(AnimationComponent* component, uint64_t name, int32_t /*flag*/, int32_t type) {
    AnimParameter* parameter = AnimationComponent::FindParameter(component, name);
    // A name found with another type counts as missing: a parameter added with type 3 is not
    // returned when type 2 is asked for.
    return parameter != nullptr && parameter->kind == type ? parameter : nullptr;
}

}  // namespace AnimGraphSettings

namespace AnimGraphSettings {

void SetMode(const AnimationComponent* component, int32_t mode) {
    if (component == nullptr) return;
    const std::lock_guard hold(g_lock);
    // Creates the entry on first use with a refresh count of 0. The getters use find instead, so
    // asking about an unknown component adds nothing.
    Modes()[component].mode = mode;
}

int32_t GetMode(const AnimationComponent* component) {
    const std::lock_guard hold(g_lock);
    const auto found = Modes().find(component);
    return found != Modes().end() ? found->second.mode : 0;
}

void Refresh(const AnimationComponent* component) {
    if (component == nullptr) return;
    const std::lock_guard hold(g_lock);
    ++Modes()[component].refreshes;
}

uint32_t GetRefreshCount(const AnimationComponent* component) {
    const std::lock_guard hold(g_lock);
    const auto found = Modes().find(component);
    return found != Modes().end() ? found->second.refreshes : 0;
}

void Forget(const AnimationComponent* component) {
    const std::lock_guard hold(g_lock);
    // Without this, a new component at the same address would inherit the old mode and count.
    Modes().erase(component);
}

}  // namespace AnimGraphSettings
