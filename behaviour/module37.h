#pragma once

// The module object a character's type reference drives: the character steps it once a frame,
// beside its owned objects. It keeps how often it was stepped.

#include <cstdint>

class Module37 {
public:
    static void Step(Module37* module) { ++module->steps; }

    uint64_t steps = 0;
};
