#pragma once

// Events about one entity: the named message goes out from the entity at once, and a record
// of the event (the entity's script id and four values) is queued on the engine's global
// event queue and shown to the event recorder's listener while recording is on.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/messages.h"

class WorldEntityManager;

// The manager is not read. A stale subject still posts, with the subject id 0.
void PostEntityEvent(WorldEntityManager* manager, uint64_t eventKey, const EntityHandle* subject,
                     const TypedValue* first, const TypedValue* second, const TypedValue* third,
                     const TypedValue* fourth);
// One value: the other three are empty.
void PostEntityEvent(uint64_t eventKey, const EntityHandle& subject, const TypedValue& argument);

// The recorder switch of the event-recorder settings (on at start-up).
bool EventRecorderSwitch();
void SetEventRecorderSwitch(bool on);
