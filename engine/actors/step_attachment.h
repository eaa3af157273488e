#pragma once

// The character's step attachment (its GetStepAttachment): the objects the engine steps the
// character with, attached one or a pair at a time.

#include <cstdint>

// What can be attached; bit 6 of its attach flags is the character's step flag.
struct AttachableObject {
    static constexpr uint8_t kStepFlag = 0x40;

    uint8_t attachFlags = 0;
};

class StepAttachment {
public:
    void Attach(const void* object) {
        attached[0] = object;
        attached[1] = nullptr;
        ++attachCalls;
    }
    void AttachPair(const void* a, const void* b) {
        attached[0] = a;
        attached[1] = b;
        ++attachCalls;
    }

    // The engine's attachment step: the attached objects move with their character this step.
    static void Step(StepAttachment* attachment) { ++attachment->steps; }

    const void* attached[2] = {};
    uint32_t attachCalls = 0;
    uint32_t steps = 0;
};
