#pragma once

// The event service's queued requests: each frame's late step applies a request to the
// service's values or raises it, then runs the requests that were delayed to that point.

#include <cstdint>

struct EventRequest {
    uint64_t name;
    int32_t value;
    uint8_t raise;  // 0: applied to the values
};

struct EventRequestQueue {
    static constexpr int32_t kCapacity = 32;

    EventRequest queued[kCapacity];
    int32_t queuedCount;
    EventRequest delayed[kCapacity];
    int32_t delayedCount;
    int32_t lastAppliedValue;
    uint64_t applied;
    uint64_t raised;
    uint64_t delayedRun;
    uint8_t engineByte;       // set: the frame step makes no engine call
    uint64_t frameRoutines;   // engine routines the frame step ran
};
EventRequestQueue* GetEventRequestQueue();
// False when the queue (or the delayed list) is full.
bool QueueEventRequest(const EventRequest& request, bool delayed);
void ResetEventRequestsForTests();
