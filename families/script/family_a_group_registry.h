#pragma once

// The family's keyed groups of entities. Until the group registry is built, adding and
// removing change nothing.

#include <cstdint>

#include "engine/world/entity.h"

struct FamilyAGroupRegistry {
    static FamilyAGroupRegistry* Get();
    static void RemoveHandle(const EntityHandle& handle) { (void)handle; }
    static void AddByKey(FamilyAGroupRegistry* registry, const EntityHandle& handle, uint64_t key,
                         bool notify) {
        (void)registry, (void)handle, (void)key, (void)notify;
    }
};
