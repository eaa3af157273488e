#pragma once

// A character's limb IK solver: two limb chains, or four when its four-limb byte is set.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/transform.h"

class WorldEntity;

// Where a character wants its limbs: a target point and the mask of the limbs that reach for it.
struct LimbTargets {
    Vec4 target;
    int32_t mask = 0;
};

class LimbIKSolver {
public:
    static constexpr int32_t kMaxChains = 4;

    struct Chain {
        uint64_t word;
        GameTime stamp;
        int32_t state;
    };

    virtual ~LimbIKSolver() = default;

    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);

    // Whether the character's skeleton has the bones of the limb chains: this engine's
    // characters carry their skeleton in their animation component, so one with a component
    // is eligible.
    static bool IsEligible(const WorldEntity* character);
    // Clears each chain's word, stamps it with `now` and resets its state.
    static void ResetChains(LimbIKSolver* solver, GameTime now);
    // The pose step takes the character's targets for this frame; the late step, after the
    // physics has moved the character, settles the limbs on the targets taken.
    static void Step(LimbIKSolver* solver, const LimbTargets& targets);
    static void LateStep(LimbIKSolver* solver);

    Chain chains[kMaxChains] = {};
    uint8_t fourLimbs = 0;
    LimbTargets targets;  // taken by the last step
    LimbTargets settled;  // what the last late step settled on
};
