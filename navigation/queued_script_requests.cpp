/*
 * Gathers script requests under a lock until Publish moves them as one batch into the published
 * array.
 */
#include "navigation/queued_script_requests.h"

#include <cstring>

#include "options/frame_state.h"

bool QueuedScriptRequests::Append(QueuedScriptRequests* queue, const ScriptRequestRecord& record) {
    queue->lock.LockExclusive();
    const bool stored = queue->queuedCount < kCapacity;
    if (stored) queue->queued[queue->queuedCount++] = record;
    queue->lock.UnlockExclusive();
    return stored;
}

void QueuedScriptRequests::Publish(QueuedScriptRequests* queue) {
    queue->lock.LockExclusive();
    const FrameState* clock = GetFrameState();
    // Without a clock or with a zero step, waiting requests stay queued and keep using up
    // capacity.
    if (clock != nullptr && clock->frameStepSeconds != 0.0f) {
        const int32_t count = queue->queuedCount;
        std::memcpy(queue->published, queue->queued,
                    sizeof(ScriptRequestRecord) * static_cast<size_t>(count));
        // Set even when the count is zero, so an empty queue clears the previous batch.
        queue->publishedCount = count;
        queue->queuedCount = 0;
    }
    queue->lock.UnlockExclusive();
}

QueuedScriptRequests* GetQueuedScriptRequests() {
    static QueuedScriptRequests queue{};
    return &queue;
}
