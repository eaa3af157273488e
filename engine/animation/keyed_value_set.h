#pragma once

// Animation values kept by name and applied to an animation component: each value goes to
// the graph parameter of its name, where the component has one.

#include <cstdint>

#include "engine/world/transform.h"

struct AnimationComponent;

struct KeyedAnimValue {
    uint64_t key;
    float value;
};

struct KeyedValueSet {
    static constexpr int32_t kCapacity = 32;
    KeyedAnimValue entries[kCapacity];
    int32_t count;
    uint32_t updates;  // frames the set was updated for
    Vec4 direction;    // the direction the owner travels, as the set was last told

    static void SetDirection(KeyedValueSet* set, const Vec4& direction) { set->direction = direction; }

    // A new key past the capacity is not kept.
    static void Set(KeyedValueSet* set, uint64_t key, float value);
    static bool Get(const KeyedValueSet* set, float* out, uint64_t key);
    static void Remove(KeyedValueSet* set, uint64_t key);
    // Every value to the component's parameter of its key; nothing for a null component.
    static void Apply(const KeyedValueSet* set, AnimationComponent* animation);
    // The once-a-frame step: the values are applied again.
    static void Update(KeyedValueSet* set, AnimationComponent* animation);
};
