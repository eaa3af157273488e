#pragma once

// The engine's physics proxy of an entity: its collision filter flags, which take effect when
// committed.

#include <cstdint>

struct PhysicsProxy {
    uint32_t filterFlags = 0;
    uint32_t committedFlags = 0;
    uint32_t commits = 0;

    // The filter flags set so far take effect.
    static void CommitCollisionFilter(PhysicsProxy* proxy, int32_t mode, float delay);
};
