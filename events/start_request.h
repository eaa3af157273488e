#pragma once

// What a participant is asked to perform: a response key (or the key of a table that chooses
// it), the detail to play or 0 to choose, the target and event instance, the event's values,
// the completion the outcome is told to, the two value keys that name the target and the
// presenting entity, and how the request is to be run.

#include <cstdint>

#include "engine/events/event_completion.h"
#include "engine/events/event_instance.h"
#include "engine/world/entity.h"

struct LockedKeyVector;

struct StartRequest {
    // The default payload key: the value that names the presenting entity.
    static constexpr uint64_t kDefaultPayloadKey = 0x5a2d194b8a8ae591;
    // Mode 1: normal without the network check; 2: quiet without it; others: normal with it.
    static constexpr uint8_t kNormalMode = 1;
    static constexpr uint8_t kQuietMode = 2;

    uint64_t key = 0;
    uint64_t detailKey = 0;
    EntityHandle target;
    EventInstanceHandle instance;
    LockedKeyVector* values = nullptr;
    EventCompletion* context = nullptr;  // told the outcome
    uint64_t priority = 0;
    uint64_t payload = kDefaultPayloadKey;
    int32_t targetSlot = -1;
    uint8_t immediate = 0;
    uint8_t mode = 0;
    uint8_t extra = 0;
};
