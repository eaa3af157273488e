#pragma once

// A character's limb IK solver: two limb chains, or four when its four-limb byte is set.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"

class WorldEntity;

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

    Chain chains[kMaxChains] = {};
    uint8_t fourLimbs = 0;
};
