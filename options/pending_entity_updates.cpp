/*
 * Collects entity handles in a fixed array and resolves them in queue order at flush time.
 */
#include "options/pending_entity_updates.h"

namespace {

EntityHandle g_pending[kPendingEntityUpdateCapacity];
int32_t g_pendingCount = 0;

}  // namespace

bool QueuePendingEntityUpdate(const EntityHandle& handle) {
    if (g_pendingCount >= kPendingEntityUpdateCapacity) return false;
    g_pending[g_pendingCount++] = handle;
    return true;
}

int32_t PendingEntityUpdateCount() {
    return g_pendingCount;
}

void FlushPendingEntityUpdates() {
    // The count is reread each pass, so a handle queued during UpdateStep is handled in this
    // flush.
    for (int32_t i = 0; i < g_pendingCount; ++i) {
        WorldEntity* entity = g_pending[i].ResolveAndTouch();
        if (entity == nullptr) continue;
        if ((entity->flags & 1) == 0) entity->UpdateStep();
    }
    g_pendingCount = 0;
}
