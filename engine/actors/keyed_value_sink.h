#pragma once

// The engine member that takes an actor's keyed commands: a 64-bit key, a mode and three
// floats. The stand-in keeps the last command and how many it took.

#include <cstdint>

struct KeyedValueCommand {
    uint64_t key = 0;
    int32_t mode = 0;
    float values[3] = {};
};

class KeyedValueSink {
public:
    virtual ~KeyedValueSink() = default;
    virtual void Take(uint64_t key, int32_t mode, float a, float b, float c) {
        last = KeyedValueCommand{key, mode, {a, b, c}};
        ++taken;
    }

    KeyedValueCommand last;
    uint32_t taken = 0;
};
