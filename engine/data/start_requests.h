#pragma once

// Start requests: made from a kind (1 or 2) and a name, with a flag byte and a callback, and
// queued for the engine to start.

#include <cstddef>
#include <cstdint>
#include <vector>

using StartRequestCallback = void (*)();
struct QueuedStartRequest {
    uint8_t kind;
    uint8_t flags;
    char name[64];
    StartRequestCallback callback;
};
struct StartRequestQueue {
    std::vector<QueuedStartRequest> requests;
    int32_t batchCount;

    static QueuedStartRequest Make(uint8_t kind, const char* name);
    static void Push(StartRequestQueue* queue, const QueuedStartRequest& request);
    static void PushBatch(StartRequestQueue* queue, const QueuedStartRequest* requests, size_t count);
};
// The process-wide queue; Reset empties it (null until the first Reset or Get).
StartRequestQueue* GetStartRequestQueue();
void ResetStartRequestQueue();
