#pragma once

// The animation selector of an entity: the key of the animation set its clips are chosen from,
// made from a value and two texts, and how often a key was applied.

#include <cstdint>

class WorldEntity;

struct AnimationSelector {
    uint64_t key = 0;
    uint32_t applies = 0;

    // The hash of the value and both texts; one text may be null.
    static uint64_t MakeKey(uint64_t value, const char* base, const char* suffix);
    static void Apply(AnimationSelector* selector, uint64_t key, int32_t mode);
};

// The entity's selector, or null while it has none; set by spawning code and tests.
AnimationSelector* GetAnimationSelector(const WorldEntity* entity);
void SetAnimationSelector(const WorldEntity* entity, AnimationSelector* selector);
