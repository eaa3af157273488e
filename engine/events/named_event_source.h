#pragma once

// What the engine says of a named event it raises on an entity: where it came from, its
// parameter list, the key its repeats are throttled by, whether its left/right names are
// mirrored and the animation that raised it.

#include <cstdint>

#include "engine/events/named_event_params.h"

struct NamedEventSource {
    uint64_t sourceName;
    const EventParams* params;
    uint64_t throttleKey;
    uint8_t mirror;
    int32_t animSubKey;
    uint64_t animKey;
};
