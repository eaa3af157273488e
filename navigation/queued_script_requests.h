#pragma once

// Navigation requests that script natives queue during a frame, published once a frame to
// the side that carries them out.

#include <cstdint>

#include "engine/sync/sync.h"

struct ScriptRequestRecord {
    uint8_t bytes[64];
};

struct QueuedScriptRequests {
    static constexpr int32_t kCapacity = 32;

    RwLock lock;
    ScriptRequestRecord queued[kCapacity];
    int32_t queuedCount;
    ScriptRequestRecord published[kCapacity];
    int32_t publishedCount;

    // Under the lock; false (nothing stored) when this frame's queue is full.
    static bool Append(QueuedScriptRequests* queue, const ScriptRequestRecord& record);
    // Under the lock taken exclusive, and only while the frame's game step is not 0: the
    // queued requests become the published ones and the queue empties.
    static void Publish(QueuedScriptRequests* queue);
};

QueuedScriptRequests* GetQueuedScriptRequests();
