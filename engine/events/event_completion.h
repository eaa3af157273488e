#pragma once

// Completions: what to call when a raise or a response ends. Whoever holds a completion
// either hands it on or signals it; signalling runs the callback once and frees the record.

#include <cstdint>

#include "engine/events/event_instance.h"
#include "engine/world/entity.h"

struct EventCompletion;
using EventCompletionCallback = void (*)(bool handled, EventCompletion* completion);

struct EventCompletion {
    EventCompletionCallback callback;
    EntityHandle payload;
    EventInstanceHandle instance;
    uint64_t key;           // for the callback's use
    EventCompletion* next;  // the completion this one was made for, or null

    // A new, empty completion, or null when memory ran out.
    static EventCompletion* Create();
    // Runs the callback (when set) with the handled flag, then frees the completion and the
    // instance reference it holds. Null does nothing.
    static void Signal(EventCompletion* completion, uint64_t eventKey, bool handled);
    // Frees a completion nobody will signal, without running its callback.
    static void Release(EventCompletion* completion);
    // Completions made and not yet signalled or released.
    static int32_t LiveCount();
};
