#pragma once

// The points a character's navigation keeps in view, chosen by its focus mode: its own
// position, the players', the entity it tracks or one entity it stores. A fixed set: a point
// beyond the capacity is dropped.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct NavigationFocus {
    static constexpr int32_t kOwnPosition = 1;
    static constexpr int32_t kAllPlayers = 2;
    static constexpr int32_t kTrackedEntity = 3;
    static constexpr int32_t kStoredEntity = 4;
    static constexpr int32_t kCapacity = 8;

    int32_t mode = 0;
    EntityHandle stored;
    Vec4 points[kCapacity] = {};
    int32_t count = 0;

    // False when the set is full.
    static bool Add(NavigationFocus* focus, const Vec4& point) {
        if (focus->count >= kCapacity) return false;
        focus->points[focus->count++] = point;
        return true;
    }
    static void Clear(NavigationFocus* focus) { focus->count = 0; }
};
