#pragma once

// World-manager calls the entity types rely on, built over the manager's pool and lock.

#include <source_location>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "world/entity_pool.h"

class WorldEntityManager;

// Under the world lock held shared, tells every entity of the pool (pending and stale
// records skipped only when the handle no longer resolves) to replace its references to
// `from` by `to`. Returns the number of entities told.
uint32_t ReplaceHandleInPool(const SlotPool* pool, SharedMutex* lock, const EntityHandle& from,
                             const EntityHandle& to,
                             std::source_location loc = std::source_location::current());

// The same over the world entity manager's pool and world lock.
void ReplaceHandleEverywhere(WorldEntityManager* manager, const EntityHandle& from, const EntityHandle& to,
                             std::source_location loc = std::source_location::current());
