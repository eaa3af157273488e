#pragma once

// The key ranges a warping prop re-bases a clip's points over: per clip key, one range per
// point, filed in the name registry under kWarpRangeRegistry.

#include <cstdint>

#include "engine/data/name_key_table.h"

struct WarpRange {
    float firstKey;
    float lastKey;
};

// A missing range (null) means the whole clip up to the class's default last key.
struct WarpRangeRecord {
    static constexpr uint64_t kWarpRangeRegistry = 0x7224ae4ec0b45424;

    const WarpRange* root;
    const WarpRange* limbEndA2;
    const WarpRange* limbEndA1;
    const WarpRange* limbEndB2;
    const WarpRange* limbEndB1;

    // The record filed for the clip key, or null.
    static const WarpRangeRecord* Find(uint64_t clipKey) {
        return static_cast<const WarpRangeRecord*>(NameRegistry::GetGroup(kWarpRangeRegistry, clipKey));
    }
};
