/*
 * Runs a carrier's sphere casts at once but withholds the results until the scene's batch number
 * has moved on. The caller fills starts and ends, then calls Submit, Poll until the state is
 * Ready, and Hit for each ray.
 */
#include "engine/spatial/carrier_contact_query.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/spatial/static_level.h"

CarrierContactQuery* CarrierContactQuery::Create() {
    void* block = MemAlloc(sizeof(CarrierContactQuery));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CarrierContactQuery));
    return new (block) CarrierContactQuery{};
}

void CarrierContactQuery::Destroy(CarrierContactQuery* query) {
    if (query == nullptr) return;
    query->~CarrierContactQuery();
    MemFree(query, sizeof(CarrierContactQuery));
}

bool CarrierContactQuery::Submit(CarrierContactQuery* query, int32_t rays, float radius, uint64_t mask) {
    // A Ready query may be submitted again without Release; its old results are overwritten.
    if (query->state == State::Submitted || rays < 1 || rays > kMaxRays) return false;
    query->rayCount = rays;
    query->radius = radius;
    query->mask = mask;
    for (int32_t i = 0; i < rays; ++i) {
        StaticLevelHit found{};
        query->hit[i] =
            StaticLevel::CastSphere(query->starts[i], query->ends[i], radius, mask, &found) ? 1 : 0;
        // Written for a miss too, so the hit flag alone tells whether the entry means anything.
        query->hits[i] = ProbeHit{found.normal, const_cast<void*>(found.object),
                                  static_cast<uint32_t>(found.flags), found.fraction, found.position};
    }
    query->batch = SpatialScene::BatchNumber();
    query->state = State::Submitted;
    return true;
}

void CarrierContactQuery::Poll(CarrierContactQuery* query) {
    // Strictly greater: a query submitted in batch 7 stays Submitted until the number reaches 8.
    if (query->state == State::Submitted && SpatialScene::BatchNumber() > query->batch)
        query->state = State::Ready;
}

// Null covers a miss, a ray outside the submitted count and results that are not ready yet.
const ProbeHit* CarrierContactQuery::Hit(const CarrierContactQuery* query, int32_t ray) {
    if (query->state != State::Ready || ray < 0 || ray >= query->rayCount || query->hit[ray] == 0)
        return nullptr;
    return &query->hits[ray];
}
