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

    uint8_t blocking = 0;
};
