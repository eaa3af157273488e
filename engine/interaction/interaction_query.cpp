/*
 * Narrows a list of points to those a character may use, and records how each layer of a query was
 * run. Construct comes first, then the caller fills in optional fields such as the held point and
 * the routes, and Submit does the work in one pass. Submit also leaves a process-wide summary that
 * LastSubmit copies out under a lock.
 */
#include "engine/interaction/interaction_query.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr int32_t kWideLayerA = 4;
constexpr int32_t kWideLayerB = 5;

bool AnyBit(const uint64_t* set, int32_t words) {
    for (int32_t i = 0; i < words; ++i)
        if (set[i] != 0) return true;
    return false;
}

constexpr int32_t kSetWords = 135;  // 8640 points

std::mutex g_lastSubmitLock;
InteractionQuery::SubmitRecord g_lastSubmit{};

}  // namespace

void InteractionLayerBlock::Init(InteractionLayerBlock* block) {
    std::memset(static_cast<void*>(block), 0, sizeof(*block));
}

void InteractionLayerBlock::Begin(InteractionLayerBlock* block, uint32_t layerSet, uint64_t* candidates) {
    block->layerSet = layerSet;
    block->candidates = candidates;
}

bool InteractionLayerBlock::RunLayer(InteractionLayerBlock* block, const void* coordinator, int32_t layer,
                                     uint32_t mask, int32_t entryCount, GameTime allowance, bool wide) {
    if (layer < 0 || layer >= kLayerCount) return false;
    LayerRun& run = block->runs[layer];
    run.mask = mask;
    run.entryCount = entryCount;
    run.ran = 1;
    // Layers 4 and 5 are marked wide whatever the caller passes.
    run.wide = wide || layer == kWideLayerA || layer == kWideLayerB ? 1 : 0;
    // The answer looks at the whole candidate set, so the mask and the entry count are stored but
    // do not affect it.
    run.answer = coordinator != nullptr && allowance > 0 && block->candidates != nullptr &&
                         AnyBit(block->candidates, kSetWords)
                     ? 1
                     : 0;
    return run.answer != 0;
}

void InteractionQuery::Construct(InteractionQuery* query, const EntityHandle& requester,
                                 const InteractionKindTable* kinds, int32_t kind, const uint16_t* ids,
                                 int32_t count, uint64_t* candidates) {
    std::memset(static_cast<void*>(query), 0, sizeof(*query));
    query->requester = requester;
    query->kinds = kinds;
    query->kind = kind;
    query->ids = ids;
    query->count = count;
    query->candidates = candidates;
    // After the zero fill the held point would read as id 0, an ordinary point, and Submit would
    // keep point 0 even while another user holds it.
    InteractionRecord::Init(&query->held);
}

void InteractionQuery::Submit(InteractionQuery* query, const void* /*snapshot*/, int32_t /*flag*/) {
    const WorldEntity* requester = query->requester.Resolve();
    for (int32_t i = 0; i < query->count; ++i) {
        const uint16_t id = query->ids[i];
        InteractionRecord placed;
        const void* user = InteractionPoints::GetUser(id);
        const bool kept = InteractionPoints::Find(id, &placed) &&
                          (user == nullptr || user == requester || id == query->held.pointId);
        if (!kept) {
            // Id 130 clears bit 2 of word 2. Bits of points that are not in the list stay as they
            // were.
            if (query->candidates != nullptr) query->candidates[id / 64] &= ~(uint64_t{1} << (id % 64));
            continue;
        }
        // Points from the 17th on are still kept or dropped, but get no cost. Costs are stored by
        // place in the list, so a dropped point leaves its 0 in between and the indexes still
        // match ids.
        if (i >= kCostCapacity || requester == nullptr) continue;
        Vec4 position;
        InteractionRecord::GetPoint(&placed, &position);
        const Vec4 d = position - requester->transform.position;
        query->costs[i] = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    }
    query->submitted = 1;
    // Filled in before the lock is taken, so the lock covers just the copy and a reader sees one
    // whole submit.
    SubmitRecord record{query->kind, query->count, {}, {}};
    for (int32_t i = 0; i < kRouteCount; ++i) {
        if (query->routes[i] == nullptr) continue;
        record.routeEntries[i] = query->routes[i]->entry;
        record.routeKeys[i] = query->routes[i]->key;
    }
    const std::lock_guard<std::mutex> hold(g_lastSubmitLock);
    g_lastSubmit = record;
}

InteractionQuery::SubmitRecord InteractionQuery::LastSubmit() {
    const std::lock_guard<std::mutex> hold(g_lastSubmitLock);
    return g_lastSubmit;
}

float InteractionQuery::GetCost(const InteractionQuery* query, int32_t index) {
    return index >= 0 && index < kCostCapacity ? query->costs[index] : 0.0f;
}
