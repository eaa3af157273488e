/*
 * Requests count up in the buffer that index names; a step moves that count to finishedCount,
 * zeroes it and flips index between 0 and 1.
 */
#include "gameplay/timed_requests.h"

namespace {
TimedRequests g_requests = {};
}

TimedRequests* GetTimedRequests() {
    return &g_requests;
}

void AddTimedRequest() {
    g_requests.buffers[g_requests.index].pendingCount++;
}

void TimedRequestStep() {
    TimedRequestBuffer& leaving = g_requests.buffers[g_requests.index];
    leaving.finishedCount = leaving.pendingCount;
    leaving.pendingCount = 0;
    leaving.stepCount++;
    g_requests.index ^= 1;
}

void ResetTimedRequests() {
    g_requests = {};
}
