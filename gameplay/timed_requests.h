#pragma once

// Timed requests, double-buffered: requests gather in one buffer while the other is
// finished and stepped; each frame step swaps them.

#include <cstdint>

struct TimedRequestBuffer {
    int32_t pendingCount;   // requests gathered since the buffer was last finished
    int32_t finishedCount;  // requests handed over by the last finish
    int32_t stepCount;
};

struct TimedRequests {
    TimedRequestBuffer buffers[2];
    int32_t index;  // the buffer that gathers requests
};

TimedRequests* GetTimedRequests();
// Adds one request to the gathering buffer.
void AddTimedRequest();
// Finishes the gathering buffer (with its pending count), steps it, and makes the other
// buffer the gathering one.
void TimedRequestStep();
void ResetTimedRequests();
