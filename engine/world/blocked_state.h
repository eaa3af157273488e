#pragma once

// The engine's record of an action block: whether it is still on.

#include <cstdint>

class BlockedState {
public:
    virtual ~BlockedState() = default;
    virtual bool Active() const { return active != 0; }
    // False for no object.
    static bool IsActive(const BlockedState* state) { return state != nullptr && state->Active(); }
    uint8_t active = 0;
};
