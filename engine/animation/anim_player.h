#pragma once

// An entity's animation player: it maps pose bindings into its slots, is bound to the entity
// it animates, and applies named animation parameters each frame. Headless, it keeps what it
// was handed so a caller can read it.

#include <cstdint>

#include "engine/world/entity.h"

struct AnimPlayer {
    static constexpr int32_t kSlotCount = 8;
    static constexpr int32_t kAppliedCapacity = 8;

    EntityHandle bound;
    void* mappings[kSlotCount];
    uint64_t applied[kAppliedCapacity];  // the names applied last, oldest first
    uint32_t applyCount;

    // Builds in the zero-filled block and returns it.
    static AnimPlayer* Construct(void* block);
    static void Destroy(AnimPlayer* player);
    static void SetMapping(AnimPlayer* player, int32_t slot, void* binding);
    static void Bind(AnimPlayer* player, const WorldEntity* entity);
    static void Apply(AnimPlayer* player, uint64_t name);
};
