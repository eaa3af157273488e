#pragma once

// A hand's IK target on an entity's pose: bound to its owner and a side (0 left, 1 right), it
// opens a pass, may take a goal (a position and a rotation with a weight) and commits. What the
// last pass committed stays readable, and the chain's end rotation is the pose's (identity until
// the pose sets it).

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;

struct HandTarget {
    const WorldEntity* owner = nullptr;
    int32_t side = 0;
    uint8_t open = 0;
    uint32_t begins = 0;
    uint32_t commits = 0;
    // The goal of the open (or last committed) pass.
    uint8_t hasGoal = 0;
    float weight = 0.0f;
    int32_t index = -1;
    Vec4 goalPosition{};
    Quat goalRotation{};
    Quat endRotation{};

    static void Bind(HandTarget* target, const WorldEntity* owner, int32_t side) {
        target->owner = owner;
        target->side = side;
    }
    // Opens a pass with no goal.
    static void Begin(HandTarget* target) {
        target->open = 1;
        target->hasGoal = 0;
        ++target->begins;
    }
    static void SetGoal(HandTarget* target, float weight, int32_t index) {
        target->weight = weight;
        target->index = index;
    }
    static const Quat& GetEndRotation(const HandTarget* target) { return target->endRotation; }
    // The goal of the open pass; nothing outside a pass.
    static void Apply(HandTarget* target, const Vec4& position, const Quat& rotation) {
        if (target->open == 0) return;
        target->goalPosition = position;
        target->goalRotation = rotation;
        target->hasGoal = 1;
    }
    static void Commit(HandTarget* target) {
        target->open = 0;
        ++target->commits;
    }
    // After the owner's block moved from [oldLow, oldHigh) by delta.
    static void Relocate(HandTarget* target, ptrdiff_t delta, const void* oldLow, const void* oldHigh) {
        const auto* at = reinterpret_cast<const char*>(target->owner);
        if (at >= static_cast<const char*>(oldLow) && at < static_cast<const char*>(oldHigh))
            target->owner = reinterpret_cast<const WorldEntity*>(at + delta);
    }
};
