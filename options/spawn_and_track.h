#pragma once

// Spawning an entity from a replacement description and keeping track of it.

#include <cstdint>

#include "engine/world/entity.h"

struct TargetEvalRecord;

// Spawns an entity of `typeKey` at the description's place with the given name hash and
// script id, and remembers its handle as the last one spawned this way. Null when the spawn
// fails.
WorldEntity* SpawnAndTrack(const TargetEvalRecord* description, uint64_t nameHash, uint64_t typeKey,
                           uint64_t scriptId);
// The handle of the entity SpawnAndTrack made last (empty when none or after Reset).
EntityHandle LastTrackedSpawn();
void ResetTrackedSpawns();
