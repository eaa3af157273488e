#pragma once

// Spawning an entity from a replacement description and keeping track of it.

#include <cstdint>

#include "engine/world/entity.h"

struct TargetEvalRecord;
struct SpawnParameterSet;

// Spawns an entity of `typeKey` at the description's place with the given name hash and
// script id, and remembers its handle as the last one spawned this way; the parameters, when
// given, are the spawn's description. Null when the spawn fails.
WorldEntity* SpawnAndTrack(const TargetEvalRecord* description, uint64_t nameHash, uint64_t typeKey,
                           uint64_t scriptId, const SpawnParameterSet* parameters = nullptr);
// Remembers the entity as the last one spawned this way.
void NoteTrackedSpawn(const WorldEntity* entity);
// The handle of the entity SpawnAndTrack made last (empty when none or after Reset).
EntityHandle LastTrackedSpawn();
void ResetTrackedSpawns();
