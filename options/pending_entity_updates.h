#pragma once

// Entities whose update waits for the late world-position pass of phase 7.

#include <cstdint>

#include "engine/world/entity.h"

constexpr int32_t kPendingEntityUpdateCapacity = 64;

// Queues the entity's handle; false when the queue is full.
bool QueuePendingEntityUpdate(const EntityHandle& handle);
int32_t PendingEntityUpdateCount();
// Each queued entity still live is touched and, unless bit 0 of its first flag byte is set,
// runs its update step; then the queue is empty.
void FlushPendingEntityUpdates();
