#include "engine/animation/keyed_value_set.h"

#include "engine/animation/animation.h"

void KeyedValueSet::Set(KeyedValueSet* set, uint64_t key, float value) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key != key) continue;
        set->entries[i].value = value;
        return;
    }
    if (set->count == kCapacity) return;
    set->entries[set->count++] = {key, value};
}

bool KeyedValueSet::Get(const KeyedValueSet* set, float* out, uint64_t key) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key != key) continue;
        *out = set->entries[i].value;
        return true;
    }
    return false;
}

void KeyedValueSet::Remove(KeyedValueSet* set, uint64_t key) {
    for (int32_t i = 0; i < set->count; ++i) {
        if (set->entries[i].key != key) continue;
        set->entries[i] = set->entries[--set->count];
        return;
    }
}

void KeyedValueSet::Apply(const KeyedValueSet* set, AnimationComponent* animation) {
    if (animation == nullptr) return;
    for (int32_t i = 0; i < set->count; ++i) {
        if (AnimParameter* parameter = AnimationComponent::FindParameter(animation, set->entries[i].key))
            AnimParameter::SetFloat(parameter, set->entries[i].value, 0.0f, 0);
    }
}

void KeyedValueSet::Update(KeyedValueSet* set, AnimationComponent* animation) {
    ++set->updates;
    Apply(set, animation);
}
