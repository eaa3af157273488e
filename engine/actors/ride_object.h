#pragma once

// The ride object a rider holds while it rides: a child of the rider that takes the control
// the carrier's module answers and is finished once the rider is settled or gone.

#include <cstdint>

#include "engine/actors/attached_children.h"

class RideObject : public AttachedChild {
public:
    static constexpr uint64_t kTypeKey = 0x895ded263e5f5f40;
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kControlled = 1;
    static constexpr int32_t kFinished = 2;

    RideObject() : AttachedChild(kSpawnedKind, kTypeKey) {}

    // A new ride object attached last to the owner; null without an owner or memory.
    static RideObject* Spawn(WorldEntity* owner);
    // The owner's ride object, or null.
    static RideObject* Find(const WorldEntity* owner);
    static void Finish(RideObject* object) { object->state = kFinished; }
    static void TakeControl(RideObject* object, const float values[2]) {
        object->control[0] = values[0];
        object->control[1] = values[1];
        object->state = kControlled;
        ++object->controls;
    }

    int32_t state = kIdle;
    float control[2] = {};
    uint32_t controls = 0;
};
