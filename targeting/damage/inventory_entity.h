#pragma once

// Hittable objects that are not characters: the engine's inventory entities, which hit damage
// accepts as a target beside a character, and the search for one by script id.

#include <cstdint>

#include "engine/actors/inventory_entity.h"

// The inventory entity, other than `self`, whose script id is `scriptId`; null for id 0 or
// when none has it.
InventoryEntity* FindInventoryEntityById(uint64_t scriptId, const WorldEntity* self);
