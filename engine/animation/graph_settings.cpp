#include "engine/animation/graph_settings.h"

namespace AnimGraphSettings {

SpawnResult* Apply(AnimationComponent* component, SpawnResult* out, uint64_t setting) {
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
    parameter->kind = static_cast<int32_t>(descriptor.type);
    parameter->capacity = static_cast<int32_t>(descriptor.pointCount);
    return parameter;
}

AnimParameter* GetParameter(AnimationComponent* component, uint64_t name, int32_t /*flag*/, int32_t type) {
    AnimParameter* parameter = AnimationComponent::FindParameter(component, name);
    return parameter != nullptr && parameter->kind == type ? parameter : nullptr;
}

}  // namespace AnimGraphSettings
