#include "events/event_requests.h"

#include "events/event_service.h"

namespace {

EventRequestQueue g_queue = {};

void Run(const EventRequest& request) {
    if (request.raise != 0) {
        g_queue.raised++;
        return;
    }
    g_queue.lastAppliedValue = request.value;
    g_queue.applied++;
}

}  // namespace

EventRequestQueue* GetEventRequestQueue() {
    return &g_queue;
}

bool QueueEventRequest(const EventRequest& request, bool delayed) {
    EventRequest* items = delayed ? g_queue.delayed : g_queue.queued;
    int32_t& count = delayed ? g_queue.delayedCount : g_queue.queuedCount;
    if (count == EventRequestQueue::kCapacity) return false;
    items[count++] = request;
    return true;
}

void ResetEventRequestsForTests() {
    g_queue = {};
}

void EventService::FrameStep(EventService*) {
    if (g_queue.engineByte == 0) g_queue.frameRoutines++;
}

void EventService::LateStep() {
    for (int32_t i = 0; i < g_queue.queuedCount; ++i) Run(g_queue.queued[i]);
    g_queue.queuedCount = 0;
    for (int32_t i = 0; i < g_queue.delayedCount; ++i) {
        Run(g_queue.delayed[i]);
        g_queue.delayedRun++;
    }
    g_queue.delayedCount = 0;
}
