#pragma once

// An entity's sensor set: a member object of the entity, bound to its owner with a flag word
// once the owner has spawned; a reset forgets the binding. During a pose alignment it holds,
// for each of four limbs, how strongly its sensor reads (activity) and the point the limb
// should reach; the alignment starts it with the owner's facing axes and finishes it with the
// limbs' end transforms.

#include <cstdint>

#include "engine/world/transform.h"

struct SensorLimb {
    float activity = 0.0f;
    Vec4 target{};
    Transform end{};
};

struct SensorSet {
    static constexpr int32_t kLimbCount = 4;
    const void* owner = nullptr;
    uint32_t flags = 0;
    uint32_t resets = 0;
    SensorLimb limbs[kLimbCount]{};
    Vec4 forward{};
    Vec4 side{};
    uint32_t finishes = 0;

    static void Reset(SensorSet* set) {
        set->owner = nullptr;
        set->flags = 0;
        ++set->resets;
    }
    static void Bind(SensorSet* set, const void* owner, uint32_t flags) {
        set->owner = owner;
        set->flags = flags;
    }
    static void Begin(SensorSet* set, const Vec4& forward, const Vec4& side) {
        set->forward = forward;
        set->side = side;
    }
    static void Finish(SensorSet* set, const Transform (&ends)[kLimbCount]) {
        for (int32_t i = 0; i < kLimbCount; ++i) set->limbs[i].end = ends[i];
        ++set->finishes;
    }
};
