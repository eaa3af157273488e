#pragma once

// The engine's record of an action block: whether it is still on, and what kind of block it is.

#include <cstdint>

class BlockedState {
public:
    virtual ~BlockedState() = default;
    virtual bool Active() const { return active != 0; }
    // False for no object.
    static bool IsActive(const BlockedState* state) { return state != nullptr && state->Active(); }
    static int32_t GetKind(const BlockedState* state) { return state->kind; }
    uint8_t active = 0;
    int32_t kind = 0;
};
