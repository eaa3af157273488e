#pragma once

// A completion whose callback counts its signals and keeps the last handled answer, for tests
// that check what a raise or a response reported back.

#include "engine/events/event_completion.h"

struct HeardCompletions {
    int signals = 0;
    bool handled = false;
};

inline HeardCompletions g_heard;

inline EventCompletion* Completion() {
    EventCompletion* completion = EventCompletion::Create();
    completion->callback = [](bool handled, EventCompletion*) {
        ++g_heard.signals;
        g_heard.handled = handled;
    };
    return completion;
}
