#pragma once

// The variant records a character's variants set: the engine's base state and six words.

#include <cstdint>

struct VariantSelector {
    uint64_t engineState = 0;
    uint64_t words[6] = {};
};
