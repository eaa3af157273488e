#pragma once

// The state component of a character's component table: whether the character's state holds
// it fast now, which keeps whoever is after it from hurrying in.

#include <cstdint>

class StateComponent {
public:
    // False for null.
    static bool IsBlocking(const StateComponent* component) {
        return component != nullptr && component->blocking != 0;
    }

    // What the character's facts name of its state: held fast (test A), else, while it is
    // staged (test B), the stage's level.
    static bool TestA(const StateComponent* component) { return component->held != 0; }
    static bool TestB(const StateComponent* component) { return component->staged != 0; }
    static int32_t GetLevel(const StateComponent* component) { return component->level; }

    uint8_t blocking = 0;
    uint8_t held = 0;
    uint8_t staged = 0;
    int32_t level = 0;
};
