/*
 * Starts an attached effect and keeps a copy of its handle on the component.
 */
#include "engine/render/effect_component.h"

EffectHandle* EffectComponent::Spawn(EffectComponent* component, EffectHandle* out,
                                     const AttachedEffectDesc& desc) {
    EffectSystem::CreateAttached(EffectSystem::Get(), out, static_cast<uint32_t>(desc.mode), desc);
    component->lastHandle = *out;
    // Counts attempts: a spawn that got the empty handle is included.
    ++component->spawnCount;
    return out;
}
