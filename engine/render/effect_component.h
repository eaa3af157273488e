#pragma once

// An entity's effect component as the game reaches it: the last event state it was set to,
// and the effects it spawned on its owner's bones, the last of them kept.

#include <cstdint>

#include "engine/effects/effect_system.h"

struct EffectComponent {
    uint64_t eventName;
    float time;
    int32_t mode;
    float value;
    float scale;
    uint32_t setCount;
    EffectHandle lastHandle;
    uint32_t spawnCount;

    static void SetEventState(EffectComponent* component, uint64_t eventName, float time, int32_t mode,
                              float value, float scale) {
        if (component == nullptr) return;
        component->eventName = eventName;
        component->time = time;
        component->mode = mode;
        component->value = value;
        component->scale = scale;
        ++component->setCount;
    }
    // Starts the described effect on its owner's bone; out is the empty handle when the effect
    // system is full.
    static EffectHandle* Spawn(EffectComponent* component, EffectHandle* out, const AttachedEffectDesc& desc);
    static EffectHandle* GetLastHandle(const EffectComponent* component, EffectHandle* out) {
        *out = component->lastHandle;
        return out;
    }
};
