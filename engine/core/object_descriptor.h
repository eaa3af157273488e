#pragma once

// The engine part of a descriptor record the game hands to the engine with a request: set up
// once, before use, and torn down at exit.

#include <cstdint>

struct ObjectDescriptor {
    uint32_t constructed;  // 1 between Construct and Destroy

    static void Construct(ObjectDescriptor* descriptor) { descriptor->constructed = 1; }
    static void Destroy(ObjectDescriptor* descriptor) { descriptor->constructed = 0; }
};
