/*
 * Queues point queries under a mutex and answers them in batches. Post appends to the pending
 * list; Deliver takes the whole list, works out each answer from the area volumes and passes it to
 * the query's callback with the context given at posting. The frame in an answer is the number of
 * the delivery, counted from 1, so it also advances when a delivery finds nothing pending.
 */
#include "engine/spatial/point_query_service.h"

#include <mutex>
#include <vector>

#include "engine/spatial/area_volume.h"

namespace {

struct PendingQuery {
    EntityHandle requester;
    Vec4 point;
    float radius;
    PointQueryCallback callback;
    PointQueryContext context;
};

// Guards both g_pending and g_deliveries.
std::mutex g_lock;
std::vector<PendingQuery> g_pending;
uint64_t g_deliveries = 0;

PointQueryResult Answer(const PendingQuery& query, uint64_t frame) {
    PointQueryResult result{};
    result.areaId = FindAreaVolumeAt(query.point).id;
    result.frame = frame;
    result.areaCount = AreaVolumes::CountAt(query.point);
    result.answered = 1;
    result.point = query.point;
    result.extent = Vec4{query.radius, query.radius, query.radius, 0.0f};
    return result;
}

}  // namespace

namespace PointQueryService {

bool Post(const EntityHandle& requester, const Vec4& point, float radius, PointQueryCallback callback,
          const PointQueryContext& context) {
    const std::lock_guard<std::mutex> hold(g_lock);
    // Only waiting queries count towards the capacity; a batch already taken by Deliver has left
    // the list.
    if (callback == nullptr || static_cast<int32_t>(g_pending.size()) >= kCapacity) return false;
    g_pending.push_back(PendingQuery{requester, point, radius, callback, context});
    return true;
}

int32_t Deliver() {
    std::vector<PendingQuery> batch;
    uint64_t frame = 0;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        // The swap leaves g_pending empty, so a query posted by a callback lands in the next batch
        // and cannot disturb the loop below.
        batch.swap(g_pending);
        frame = ++g_deliveries;
    }
    // Callbacks run outside the lock: one may post the next query.
    for (const PendingQuery& query : batch) query.callback(query.context, Answer(query, frame));
    return static_cast<int32_t>(batch.size());
}

int32_t PendingCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return static_cast<int32_t>(g_pending.size());
}

// Drops what is still waiting, without calling back. A batch that Deliver has already taken still
// runs, and the delivery count goes on.
void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_pending.clear();
}

}  // namespace PointQueryService
