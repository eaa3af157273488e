#pragma once

// How the entity types walk the world's entities: the world entity manager sits above them,
// so it hands over its walk at start-up (world/entity_walk_link.cpp). The walk holds the
// world lock shared, taken in the caller's name, and visits every live entity that the
// default filter passes, in pool order, each touched as its handle resolves.

#include <cstdint>
#include <source_location>

class WorldEntity;

// visit returns false to stop the walk.
using WorldEntityVisit = bool (*)(WorldEntity* entity, void* context);
// Returns how many entities it visited; `loc` is the caller's place, recorded by the lock.
using WorldPoolWalker = uint32_t (*)(WorldEntityVisit visit, void* context, std::source_location loc);

// Replaces the walker; returns true so a static initialiser can keep the call.
bool SetWorldPoolWalker(WorldPoolWalker walker);
WorldPoolWalker GetWorldPoolWalker();
// The registered walk; 0 and no visit without a walker or without a world.
uint32_t WalkWorldPool(WorldEntityVisit visit, void* context,
                       std::source_location loc = std::source_location::current());
