#pragma once

// Two per-entity facts the engine keeps beside an entity, for the kinds that have them: the
// definition key of the item an item entity stands for, and the controller entity that drives
// a controlled link. Entities without them answer 0 and the empty handle.

#include <cstdint>

#include "engine/world/entity.h"

// The class bit of controller entities; null until the game names it, and then no entity has
// the bit.
extern const ClassDescriptor* ControllerEntityClass;

namespace EntityLinks {

void SetDefinitionKey(const WorldEntity* entity, uint64_t key);
uint64_t GetDefinitionKey(const WorldEntity* entity);
void SetController(const WorldEntity* entity, const EntityHandle& controller);
EntityHandle GetController(const WorldEntity* entity);
// Forgets both facts of the entity (its removal); Reset forgets every entity's.
void Forget(const WorldEntity* entity);
void Reset();

}  // namespace EntityLinks
