#pragma once

// The engine's step driver of a character (its GetStepDriver): three driven values, a hold,
// and what it reports of its stepping. It keeps every value a caller could observe.

#include <cstdint>

#include "engine/world/message_forward_handler.h"

class StepDriver : public MessageForwardHandler {
public:
    void SetValueA(float value) { values[0] = value; }
    void SetValueB(float value) { values[1] = value; }
    void SetValueC(float value) { values[2] = value; }
    void Release() { ++releases; }
    void SetHold(bool on) { holding = on ? 1 : 0; }
    // The character's step ends with the driver's own step.
    void Step() { ++steps; }
    bool IsEngaged() const { return engaged != 0; }
    bool IsHolding() const { return holding != 0; }
    // How much of its stepping the driver carries, as the character's facts report it.
    float GetLoad() const { return load; }

    void OnForwardedMessageA(const NamedMessage& message) override;
    void OnForwardedMessageB(const NamedMessage& message) override;

    float values[3] = {};
    float load = 0.0f;
    uint32_t releases = 0;
    uint32_t steps = 0;
    uint8_t holding = 0;
    uint8_t engaged = 0;
    // The id of the last message each operation took, 0 before any.
    uint64_t forwardedA = 0;
    uint64_t forwardedB = 0;
};
