#pragma once

// An entity's effect component as the game reaches it: the last event state it was set to.

#include <cstdint>

struct EffectComponent {
    uint64_t eventName;
    float time;
    int32_t mode;
    float value;
    float scale;
    uint32_t setCount;

    static void SetEventState(EffectComponent* component, uint64_t eventName, float time, int32_t mode,
                              float value, float scale) {
        if (component == nullptr) return;
        *component = {eventName, time, mode, value, scale, component->setCount + 1};
    }
};
