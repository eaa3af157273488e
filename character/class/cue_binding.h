#pragma once

// A character's binding to the cue set its type names: the set's named record, the type's cue
// value and four further named references, kept while the character lives.

#include <cstdint>

#include "engine/data/named_ref.h"

struct CueBinding {
    static constexpr uint32_t kDefaultFlags = 0x100;

    float scale;
    uint32_t flags;
    NamedRef references[4];
    NamedRef cueSet;
    uint64_t value;

    // A new binding from the current heap bound to the set with the value, or null when memory
    // ran out.
    static CueBinding* Create(uint64_t cueSetKey, uint64_t value);
    static void Release(CueBinding* binding);
};
