#pragma once

// The engine's movement object of an entity, as far as the game sets it: the movement list
// it follows, resolved from a list key.

#include <cstdint>

#include "engine/world/entity.h"

struct MovementBody {
    uint64_t listValue = 0;
    EntityHandle owner;  // the entity it moves, as that entity last told it
    // The speed the body moves its entity at, as its entity last applied it.
    float speedParameter = 0.0f;
    // The entity the body keeps its entity turned toward; empty: none.
    EntityHandle focus;
    // The body's size along its three axes (w unused); zero until the engine sizes it.
    Vec4 extents{};

    // The body's parameter := the entity's speed value scaled by the factor.
    static void ApplySpeed(MovementBody* body, float* parameter, float speedValue, float factor);
    static void SetFocusHandle(MovementBody* body, const EntityHandle& focus) { body->focus = focus; }
};

// The bodies the engine keeps for entities: a type whose size is filed gets one per entity of
// it, sized so; the entity only points to its body, the engine owns it until it is released.
namespace MovementBodies {

// Files the size of the bodies of the type's entities (replacing one filed before).
void FileExtents(uint64_t typeKey, const Vec4& extents);
// A new body for the owner, sized as its type; null for a type with no size filed.
MovementBody* Take(uint64_t typeKey, const EntityHandle& owner);
// Frees a body Take gave; any other pointer (null, or a body its caller keeps) is left alone.
void Release(MovementBody* body);

struct Counts {
    int32_t sizedTypes = 0;
    uint64_t taken = 0;
    int32_t live = 0;
};
Counts Read();
// Forgets every filed size and the count taken; a body still held stays its holder's until
// it is released.
void Reset();

}  // namespace MovementBodies

// The movement lists the engine knows by key; a key it does not know resolves to 0.
void FileMovementList(uint64_t key, uint64_t value);
void ForgetMovementLists();
uint64_t ResolveListKey(uint64_t key);
