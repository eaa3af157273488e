#pragma once

// A link a character's request keeps to a target entity: the target's handle, an integer
// value and a state byte (1 while set). Releasing it drops the target.

#include <cstdint>

#include "engine/world/entity.h"

struct ObjectLink {
    EntityHandle target;
    int32_t value;
    uint8_t state;
    uint32_t signals;

    static void Construct(ObjectLink* link) {
        link->target.Clear();
        link->value = -1;
        link->state = 0;
        link->signals = 0;
    }
    static void Set(ObjectLink* link, const EntityHandle& target, int32_t value) {
        link->target = target;
        link->value = value;
        link->state = 1;
    }
    static void Release(ObjectLink* link) { Construct(link); }
    static void Signal(ObjectLink* link) { ++link->signals; }
    static bool IsActive(const ObjectLink* link) { return link->state != 0; }
};
