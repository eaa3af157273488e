#pragma once

// The engine's tick object: a step object run once a frame for its owner. Its base step is
// the part every such object shares; it keeps how often the object stepped.

#include <cstdint>

class TickObject {
public:
    virtual ~TickObject() = default;

    static void BaseStep(TickObject* object) { ++object->steps; }

    uint64_t steps = 0;
};
