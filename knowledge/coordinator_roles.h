#pragma once

// The group roles a coordinator's members hold, keyed by name hash. A role admits one holder
// unless the coordinator sets a larger limit; holders are numbered from 1 in the order they
// took the role.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

struct CoordinatorRoles {
    static constexpr int32_t kCapacity = 32;  // holdings over all roles
    static constexpr int32_t kLimitCapacity = 16;

    struct Holding {
        uint64_t key;
        EntityHandle member;
        GameTime since;  // the member's clock when it took the role
    };
    // What the group assigned a member for a role, whether it holds the role yet or not: what
    // it is to take the role about, and whether the group confirmed it there.
    struct MemberTarget {
        uint64_t key;
        EntityHandle member;
        EntityHandle target;
        uint8_t confirmed;
    };
    // What a role is about for the whole group (the entity to use, to reach, ...).
    struct Target {
        uint64_t key;
        EntityHandle target;
    };
    // A member's place in a slot: slots count how many members take part in a group move.
    struct Seat {
        uint64_t key;
        EntityHandle member;
        int32_t number;  // the member number it joined with
    };
    struct Limit {
        uint64_t key;
        int32_t holders;
    };

    Holding holdings[kCapacity] = {};
    int32_t count = 0;
    Limit limits[kLimitCapacity] = {};
    int32_t limitCount = 0;
    Seat seats[kCapacity] = {};
    int32_t seatCount = 0;
    Target targets[kLimitCapacity] = {};
    int32_t targetCount = 0;
    MemberTarget memberTargets[kCapacity] = {};
    int32_t memberTargetCount = 0;
};
