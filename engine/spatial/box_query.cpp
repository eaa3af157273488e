/*
 * Queues box queries under a lock and answers them in batches, calling back for each entity found
 * and once more with the total. Deliver takes the whole queue at once, sorts the entities along x
 * a single time and answers each query from that one list. The queue and both counters share one
 * mutex, which is not held while callbacks run.
 */
#include "engine/spatial/box_query.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

std::mutex g_lock;
std::vector<BoxQuery> g_pending;
uint64_t g_deliveries = 0;
uint64_t g_answered = 0;

struct Placed {
    float x;
    const WorldEntity* entity;
};

bool Inside(const BoxQuery& query, const Vec4& p) {
    return p.x >= query.boxMin.x && p.x <= query.boxMax.x && p.y >= query.boxMin.y && p.y <= query.boxMax.y &&
           p.z >= query.boxMin.z && p.z <= query.boxMax.z;
}

// The world's entities sorted along x, so each query walks only the slice its box spans.
std::vector<Placed> SortedEntities() {
    // The sort key is a copy of x from the start of the delivery, so a callback that moves an
    // entity cannot upset the order. Inside still tests the position the entity has when its turn
    // comes.
    std::vector<Placed> placed;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            static_cast<std::vector<Placed>*>(context)->push_back({entity->transform.position.x, entity});
            return true;
        },
        &placed);
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
    return placed;
}

void Answer(const BoxQuery& query, const std::vector<Placed>& placed, uint64_t frame) {
    BoxQueryAnswer answer{nullptr, 0, frame};
    // The binary search skips everything below the box's low x, and the loop ends past its high x.
    // For a box from 10 to 20, entities at 4 and 25 are never tested, while those at exactly 10 or
    // 20 are.
    auto it = std::lower_bound(placed.begin(), placed.end(), query.boxMin.x,
                               [](const Placed& p, float x) { return p.x < x; });
    for (; it != placed.end() && it->x <= query.boxMax.x; ++it) {
        const WorldEntity* entity = it->entity;
        // The x slice says nothing of y and z, so the full test is still needed.
        if (entity->scriptId == query.ownerId || !Inside(query, entity->transform.position)) continue;
        ++answer.count;
        answer.entity = entity;
        if (query.onFound != nullptr) query.onFound(query, query.hit, answer);
    }
    // The last entity found must not leak into the totals; an empty box still gets this call, with
    // count 0.
    answer.entity = nullptr;
    if (query.onDone != nullptr) query.onDone(query, query.hit, answer);
}

}  // namespace

void BoxQuery::Init(BoxQuery* query) {
    *query = BoxQuery{};
    std::fill(std::begin(query->words), std::end(query->words), -1);
}

namespace BoxQueryService {

bool Submit(const BoxQuery& query) {
    const std::lock_guard<std::mutex> hold(g_lock);
    if ((query.onFound == nullptr && query.onDone == nullptr) ||
        static_cast<int32_t>(g_pending.size()) >= kCapacity)
        return false;
    g_pending.push_back(query);
    return true;
}

int32_t Deliver() {
    std::vector<BoxQuery> batch;
    uint64_t frame = 0;
    {
        const std::lock_guard<std::mutex> hold(g_lock);
        // Swapping leaves the queue empty, so what a callback submits lands in the next batch with
        // the full capacity open to it.
        batch.swap(g_pending);
        frame = ++g_deliveries;
        // Counted as the batch is taken, before its callbacks run, so a callback reading
        // AnsweredCount sees its own query included.
        g_answered += batch.size();
    }
    if (batch.empty()) return 0;
    // Callbacks run outside the lock: one may submit the next query.
    const std::vector<Placed> placed = SortedEntities();
    for (const BoxQuery& query : batch) Answer(query, placed, frame);
    return static_cast<int32_t>(batch.size());
}

int32_t PendingCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return static_cast<int32_t>(g_pending.size());
}

uint64_t AnsweredCount() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_answered;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_pending.clear();
    g_deliveries = 0;
    g_answered = 0;
}

}  // namespace BoxQueryService
