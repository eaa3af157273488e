#pragma once

// Spawn flag 1: bit 1 of the character's spawn flag byte, set when its spawn copied an
// event-flag definition in. The aim, chance and action rules read it for the character and
// for its target.

#include "character/class/character.h"
#include "character/variants/spawn_flags.h"

inline bool HasSpawnFlagOne(const Character* c) {
    return c != nullptr && (c->spawnBytes[0] & SpawnFlags::kFromDefinition) != 0;
}
