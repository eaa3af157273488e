#pragma once

// Point queries answered a frame later. A query names who receives the answer by handle and
// by the offset of the member that takes it, so an answer for an entity that moved in memory
// or is gone never reaches a stale address: the callback resolves the handle first.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// The answer: the area volume holding the point (0 none), the frame it was answered in, how
// many volumes hold it, 1 once answered, and the point and the query's extent.
struct PointQueryResult {
    uint64_t areaId;
    uint64_t frame;
    int32_t areaCount;
    int32_t answered;
    uint8_t spare[8];
    Vec4 point;
    Vec4 extent;
};
static_assert(sizeof(PointQueryResult) == 64);

struct PointQueryContext {
    EntityHandle handle;
    uint32_t memberOffset;
};

using PointQueryCallback = void (*)(const PointQueryContext& context, const PointQueryResult& result);

namespace PointQueryService {

constexpr int32_t kCapacity = 512;

// Queues a query for the next delivery; false (and nothing queued) when the queue is full.
bool Post(const EntityHandle& requester, const Vec4& point, float radius, PointQueryCallback callback,
          const PointQueryContext& context);
// Answers every query posted before this call, oldest first, and hands each answer to its
// callback; queries posted meanwhile wait for the next delivery. Returns how many.
int32_t Deliver();
int32_t PendingCount();
void Reset();

}  // namespace PointQueryService
