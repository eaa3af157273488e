#pragma once

// The engine's movement object of an entity, as far as the game sets it: the movement list
// it follows, resolved from a list key.

#include <cstdint>

#include "engine/world/entity.h"

struct MovementBody {
    uint64_t listValue = 0;
    EntityHandle owner;  // the entity it moves, as that entity last told it
};

// The movement lists the engine knows by key; a key it does not know resolves to 0.
void FileMovementList(uint64_t key, uint64_t value);
void ForgetMovementLists();
uint64_t ResolveListKey(uint64_t key);
