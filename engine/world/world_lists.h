#pragma once

// The world's entity lists (service 19's list table): numbered lists that entities join by
// registration and leave when they go. A list holds handles, which may go stale.

#include <cstdint>

#include "engine/world/entity.h"

struct WorldEntityList {
    static constexpr int32_t kCapacity = 64;

    EntityHandle members[kCapacity];
    int32_t count;

    // Adds the entity once; false for null or a full list.
    static bool Join(WorldEntityList* list, const WorldEntity* entity);
    // Takes the entity out; false when it was not in the list.
    static bool Leave(WorldEntityList* list, const WorldEntity* entity);
    static bool Contains(const WorldEntityList* list, const WorldEntity* entity);
};

namespace WorldLists {
constexpr int32_t kCount = 128;
// The list of that index, or null outside the table.
WorldEntityList* Get(int32_t index);
void Reset();
}  // namespace WorldLists
