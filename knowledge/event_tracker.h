#pragma once

// A character's event memory: the entity it tracks and the stamps of what happened to it.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"

class EventTracker {
public:
    virtual ~EventTracker() = default;

    EntityHandle tracked;  // the entity the tracker follows; may go stale
};
