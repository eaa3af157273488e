#pragma once

// The skeleton's IK rig (goals per bone, solved together) and the two-effector rig a link
// component lifts its owner with. Both keep what was asked of them, so callers can read it.

#include <cstdint>

#include "engine/world/transform.h"

struct IkRig {
    static constexpr int32_t kMaxGoals = 8;
    struct Goal {
        uint64_t bone;
        Vec4 position;
        Quat rotation;
        float weight;
    };
    uint8_t ready;
    Goal goals[kMaxGoals];
    int32_t goalCount;
    int32_t solves;

    static bool IsReady(const IkRig* rig) { return rig != nullptr && rig->ready != 0; }
    // The bone's id in the rig: its name, which every bone of a character's skeleton answers to.
    static uint64_t FindBone(const IkRig*, uint64_t name) { return name; }
    // A goal beyond the rig's capacity is dropped.
    static void SetGoal(IkRig* rig, uint64_t bone, const Vec4& position, const Quat& rotation, float weight);
    static void Solve(IkRig* rig, int32_t passes) {
        if (passes > 0) ++rig->solves;
    }
};

struct RigEffector {
    uint64_t name;
    uint64_t bone;
    int32_t triggers;
    Vec4 goal;
    static void Trigger(RigEffector* effector) { ++effector->triggers; }
};

struct TwoEffectorRig {
    uint64_t rootBone;
    uint64_t bones[3];
    uint64_t key;
    float rootLift;
    float lastWeight;
    int32_t solves;
};
