#pragma once

// What an entity rides or is part of: its parent. The engine keeps no hierarchy of its own;
// the classes that place one entity on another (a rider on its carrier, a carrier on what it
// stands on) register a source that names the parent of their own entities, and
// `Entity::GetParent` asks them in turn.

#include "engine/world/entity.h"

// The parent of `entity` when it is of the source's class and has one, else null.
using EntityParentSource = WorldEntity* (*)(const WorldEntity* entity);

namespace Entity {
// Sources are registered from static initialisers; a full table refuses more (false).
bool RegisterParentSource(EntityParentSource source);
// The first parent a source names; null for null and for an entity no source gives one.
WorldEntity* GetParent(const WorldEntity* entity);
// The object that stands for an entity when others interact with it: the entity it is part
// of (its root entity), else the entity itself; null for null.
WorldEntity* ResolveSubjectObject(WorldEntity* entity);
}  // namespace Entity
