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

// The event recorder's settings, in the engine settings' layout and with its start values; the
// recorder switch is the top byte of the second word.
struct EventRecorderSettings {
    static constexpr uint32_t kSwitchShift = 24;
    static constexpr float kRecorderScale = 1.0f;

    uint32_t first = 0x1010000;
    uint32_t second = 0x1000000;
    uint16_t small = 0;
    uint32_t value = 0;
    uint8_t enabled = 1;
    float scale = kRecorderScale;
};
const EventRecorderSettings& GetEventRecorderSettings();

// The recorder switch (on at start-up).
bool EventRecorderSwitch();
void SetEventRecorderSwitch(bool on);
