#pragma once

// Events about one entity: raised for the entity's script-visible id with one argument and
// queued on the world's event queue.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"

// Nothing for a stale handle.
void PostEntityEvent(uint64_t eventKey, const EntityHandle& entity, const TypedValue& argument);
