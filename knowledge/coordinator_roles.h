#pragma once

// The group roles a coordinator's members hold, keyed by name hash. A role admits one holder
// unless the coordinator sets a larger limit; holders are numbered from 1 in the order they
// took the role.

#include <cstdint>

#include "engine/world/entity.h"

struct CoordinatorRoles {
    static constexpr int32_t kCapacity = 32;  // holdings over all roles
    static constexpr int32_t kLimitCapacity = 16;

    struct Holding {
        uint64_t key;
        EntityHandle member;
    };
    struct Limit {
        uint64_t key;
        int32_t holders;
    };

    Holding holdings[kCapacity] = {};
    int32_t count = 0;
    Limit limits[kLimitCapacity] = {};
    int32_t limitCount = 0;
};
