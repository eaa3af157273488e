#pragma once

// Box queries of the world's entities, answered a frame later. A query carries who asked (a
// handle and an index of theirs) and two callbacks: the first is handed each live entity whose
// position lies inside the box (the asker excluded), the second the query's totals once its
// walk is done. The callbacks resolve the asker's handle first, so an answer for an entity that
// moved in memory or is gone reaches nothing stale.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct BoxQueryHit {
    EntityHandle handle;
    int32_t index;
};

struct BoxQueryAnswer {
    const WorldEntity* entity;  // the entity found (first callback), else null
    int32_t count;              // entities found so far
    uint64_t frame;             // the delivery that answered
};

struct BoxQuery;
using BoxQueryCallback = void (*)(const BoxQuery& query, const BoxQueryHit& hit,
                                  const BoxQueryAnswer& answer);

struct BoxQuery {
    Vec4 boxMin;
    Vec4 boxMax;
    BoxQueryHit hit;
    uint32_t mask;
    uint64_t ownerId;  // the asker's id: its own entity is never found
    int32_t words[5];
    float radius;
    int32_t kind;
    int32_t layer;
    BoxQueryCallback onFound;
    BoxQueryCallback onDone;

    // Zero-filled, the five words -1.
    static void Init(BoxQuery* query);
};

namespace BoxQueryService {

constexpr int32_t kCapacity = 1024;

// Queues the query for the next delivery; false (nothing queued) when the queue is full or the
// query has no callback.
bool Submit(const BoxQuery& query);
// Answers every query submitted before this call, oldest first, over one sorted walk of the
// world's entities; queries submitted meanwhile wait for the next delivery. Returns how many.
int32_t Deliver();
int32_t PendingCount();
// Queries answered since start-up (or Reset).
uint64_t AnsweredCount();
void Reset();

}  // namespace BoxQueryService
