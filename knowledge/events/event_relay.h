#pragma once

// A character's event relay: where a knowledge update about an entity is handed on for the
// character's event side. It keeps the latest update and how many it took.

#include <cstdint>

#include "engine/world/entity.h"

struct EventRelayUpdate {
    EntityHandle handle;
};

struct EventRelay {
    EntityHandle lastHandle;
    uint64_t lastValue = 0;
    uint32_t updates = 0;

    static void Update(EventRelay* relay, const EventRelayUpdate& update, uint64_t value);
};
