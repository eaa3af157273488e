#pragma once

// The entity that set another one off (the thrower of what it threw, the one that fired a
// shot): the engine keeps it per entity, for receivers that trace an event back to its cause.

#include "engine/world/entity.h"

namespace EntityInstigator {

// An empty handle forgets the entity's instigator; a null entity does nothing.
void Set(const WorldEntity* entity, const EntityHandle& instigator);
// The live instigator of the entity, or null (also once either of them is gone).
WorldEntity* Get(const WorldEntity* entity);
void Reset();

}  // namespace EntityInstigator
