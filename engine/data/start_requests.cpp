/*
 * Builds start requests by value and appends copies of them to a queue, singly or as a batch.
 */
#include "engine/data/start_requests.h"

#include <cstdio>

namespace {
StartRequestQueue g_startRequests;
}  // namespace

QueuedStartRequest StartRequestQueue::Make(uint8_t kind, const char* name) {
    // Zeroed first, so flags is 0 and the callback null until the caller sets them, which must
    // happen before the push copies the request.
    QueuedStartRequest request = {};
    request.kind = kind;
    // Cuts a longer name to 63 characters and always terminates it.
    std::snprintf(request.name, sizeof(request.name), "%s", name != nullptr ? name : "");
    return request;
}

void StartRequestQueue::Push(StartRequestQueue* queue, const QueuedStartRequest& request) {
    queue->requests.push_back(request);
}

void StartRequestQueue::PushBatch(StartRequestQueue* queue, const QueuedStartRequest* requests,
                                  size_t count) {
    queue->requests.insert(queue->requests.end(), requests, requests + count);
    ++queue->batchCount;
}

StartRequestQueue* GetStartRequestQueue() {
    return &g_startRequests;
}

void ResetStartRequestQueue() {
    g_startRequests.requests.clear();
    g_startRequests.batchCount = 0;
}
