#pragma once

// A kind's point filter for one character: a point passes when the world places it, its
// class (its kind, taken modulo 32) is in the kind's class mask, and no one but the character
// uses it.

#include <cstdint>

#include "engine/world/entity.h"

struct InteractionKindDef;

struct InteractionFilter {
    EntityHandle character;
    const void* user;  // the character itself, as the point claims name it
    uint32_t classMask;
    int32_t kind;

    static void Init(InteractionFilter* filter, const EntityHandle& character,
                     const InteractionKindDef* definition);
    static bool Test(const InteractionFilter* filter, uint16_t pointId, int32_t flag);
    // Clears from the 8640-bit set every point that fails the test.
    static void Apply(const InteractionFilter* filter, uint64_t* set, int32_t flag);
};
