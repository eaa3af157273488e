#pragma once

// Where the engine asks the game about its world: the two getters of the engine's debug
// hooks and the entity-event hook that hands an event about an entity to the game. The
// game registers its callbacks at start-up; null leaves a hook unset.

#include "engine/world/entity.h"
#include "engine/world/messages.h"

using DebugWorldGetter = void* (*)();
using EntityEventHook = void (*)(WorldEntity* entity, NamedMessage* event);

namespace WorldHooks {

void SetDebugGetters(DebugWorldGetter first, DebugWorldGetter second);
DebugWorldGetter FirstDebugGetter();
DebugWorldGetter SecondDebugGetter();

void SetEntityEventHook(EntityEventHook hook);
EntityEventHook GetEntityEventHook();
// Hands the event to the registered hook; false when no hook is set or the entity is null.
bool RaiseEntityEvent(WorldEntity* entity, NamedMessage* event);

// Every hook unset.
void Reset();

}  // namespace WorldHooks
