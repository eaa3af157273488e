#pragma once

// The throw targets a character's event memory keeps: two pending targets that the throw code
// fills, and the two active targets the character aims at. Each is the throw task's record;
// pending targets move over their active ones once a frame.

#include <cstdint>

#include "engine/world/location_ref.h"
#include "tasks/task51fa.h"

using TargetSpec = Task51FAParams;

struct TargetSpecPair {
    TargetSpec pending[2];
    TargetSpec active[2];

    // Point mode (the low byte of pointFrozen is not 0): set while the point differs from
    // kNoPosition in x, y or z; otherwise set while the target entity resolves.
    static bool IsSet(const TargetSpec& target);
    // Handle empty, point kNoPosition: what PromotePending leaves in a pending target.
    static void Empty(TargetSpec* target);
    // Both pairs empty.
    static void Construct(TargetSpecPair* pair);
    // The first set active target (active 0, else active 1) copied into out; false when neither is.
    static bool GetActive(const TargetSpecPair* pair, TargetSpec* out);
    // Each set pending target is copied over its active one and emptied. Answers the endFlag of
    // the target copied into active 1, or 0 when pending 1 was not set.
    static uint8_t PromotePending(TargetSpecPair* pair);
};
