#pragma once

// The speeds and values of a mover's three gaits as its move sets give them, for the gaits
// between a floor and a ceiling.

#include <cstdint>

class Character;

// What one gait's move set carries for the gait choice: the speed the gait starts at and the
// value paired with it.
struct GaitMoveSet {
    float speed;
    float value;
};

// Fills speeds[g] and values[g] for g = 0..2 from moveSets[g] when g lies in [floor, ceiling]
// and the set is given, else -1. False without a character or for a floor above the ceiling,
// with the outputs untouched. `componentFlag` is passed on by callers that use a component of
// the mover; the gait table does not depend on it.
bool ComputeTripleRange(const Character* character, int32_t floorGait, int32_t ceilingGait,
                        const GaitMoveSet* const moveSets[3], float speeds[3], float values[3],
                        bool componentFlag);
