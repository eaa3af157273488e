#pragma once

// The object a character keeps for its ground movement: four state words (the first three and
// a fallback) and a base word set by the movement, and the mode it moves in.

#include <cstdint>

struct MovementComponent {
    int32_t stateWords[3] = {};
    int32_t fallbackWord = 0;
    int32_t baseWord = 0;
    int32_t mode = 0;

    // The first state word is set, or the second, third and fallback words all are.
    static bool HasEffectiveState(const MovementComponent* component);
    // The first state word when set; else the fallback word while the second and third are
    // set; else the base word. Whether that is 1.
    static bool IsEffectiveStateOne(const MovementComponent* component);
};
