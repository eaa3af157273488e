#pragma once

// An entity's sensor set: a member object of the entity, bound to its owner with a flag word
// once the owner has spawned; a reset forgets the binding.

#include <cstdint>

struct SensorSet {
    const void* owner = nullptr;
    uint32_t flags = 0;
    uint32_t resets = 0;

    static void Reset(SensorSet* set) {
        set->owner = nullptr;
        set->flags = 0;
        ++set->resets;
    }
    static void Bind(SensorSet* set, const void* owner, uint32_t flags) {
        set->owner = owner;
        set->flags = flags;
    }
};
