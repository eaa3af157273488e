#pragma once

// What the cue service plays for a two-name cue: a primary and a secondary name blended by a
// weight, and a third name with its own value. All zero when no name could be built.

#include <cstdint>

struct CueDescriptor {
    uint64_t primaryKey;
    uint64_t secondaryKey;
    uint64_t primaryName;
    uint64_t secondaryName;  // 0 for none
    float weight;
    float valueA;
    float valueB;
    uint64_t thirdKey;
    uint64_t thirdName;
    uint32_t thirdValue;
};
