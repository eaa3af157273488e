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

// The movement lists the engine knows by key; a key it does not know resolves to 0.
void FileMovementList(uint64_t key, uint64_t value);
void ForgetMovementLists();
uint64_t ResolveListKey(uint64_t key);
