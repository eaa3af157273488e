#pragma once

// The controller block an owner actor carries inside itself: the engine's flag byte and word
// for the controller that drives the actor, cleared when the block is built and torn down.

#include <cstdint>

struct ControllerBlock {
    uint8_t flags;
    uint64_t word;

    static void Construct(ControllerBlock* block);
    static void Destroy(ControllerBlock* block);
};
