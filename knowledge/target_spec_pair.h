#pragma once

// The throw targets a character's event memory keeps: two pending specs that the throw code
// fills, and the two active specs the character aims at. A spec is the throw task's record;
// pending specs move over their active ones once a frame.

#include <cstdint>

#include "engine/world/location_ref.h"
#include "tasks/task51fa.h"

using TargetSpec = Task51FAParams;

struct TargetSpecPair {
    TargetSpec pending[2];
    TargetSpec active[2];

    // Point mode (the low byte of pointFrozen is not 0): set while the point differs from
    // kNoPosition in x, y or z; otherwise set while the target entity resolves.
    static bool IsSet(const TargetSpec& spec);
    // Handle empty, point kNoPosition: what PromotePending leaves in a pending spec.
    static void Empty(TargetSpec* spec);
    // Both pairs empty.
    static void Construct(TargetSpecPair* pair);
    // The first set active spec (active 0, else active 1) copied into out; false when neither is.
    static bool GetActive(const TargetSpecPair* pair, TargetSpec* out);
    // Each set pending spec is copied over its active spec and emptied. Answers the endFlag of
    // the spec copied into active 1, or 0 when pending 1 was not set.
    static uint8_t PromotePending(TargetSpecPair* pair);
};
