/*
 * Keeps the one global queue store and the round counter that dates its entries. PushStart asks
 * CountMatching whether an equal start already waits in this round and then pushes its record; the
 * flush empties the array and advances the round. Push, Remember and CountMatching take the event
 * lock themselves, while the round is an atomic that is read without it. A pushed record belongs
 * to the store until a flush or the reset takes it out.
 */
#include "events/service/deferred_queue_store.h"

#include <atomic>

#include "events/event_context.h"
#include "events/participant_lookup.h"
#include "events/service/pending_event_request.h"
#include "events/sorted_key_vector.h"

uint8_t DeferredQueueEnabled = 1;

namespace {

DeferredQueueStore g_store = {};
std::atomic<uint64_t> g_round{0};

// The entity must be set, as its scriptId is read without a test; CountMatching sees to that.
bool MatchesRaise(PendingEventRequest* record, uint64_t key, const WorldEntity* entity, uint64_t round) {
    auto* raise = static_cast<PendingRaise*>(record);
    if (raise->eventKey != key || raise->stamp != round || raise->values == nullptr) return false;
    // Only a record whose role 0 holds the entity's id can resolve to it: the id is compared
    // first, so the entity look-up runs for candidates alone.
    TypedValue value;
    if (!LockedKeyVector::TryGetValue(raise->values, &kEventRoleKeys[0], &value)) return false;
    uint64_t id = 0;
    if (*EventArg::GetInt(value, &id, 0) != entity->scriptId) return false;
    return LockedKeyVector::GetRoleEntity(0, raise->values) == entity;
}

bool MatchesStart(PendingEventRequest* record, uint64_t key, const WorldEntity* entity, uint64_t round) {
    auto* start = static_cast<PendingStart*>(record);
    if (start->request.key != key || start->stamp != round) return false;
    return entity != nullptr && start->owner.Resolve() == entity;
}

}  // namespace

DeferredQueueStore* GetDeferredQueueStore() {
    return &g_store;
}

// Overwrites the store without destroying the records it points to, so they must be destroyed or
// taken out beforehand.
void DeferredQueueStore::Construct(DeferredQueueStore* store) {
    *store = {};
}

bool DeferredQueueStore::Push(DeferredQueueStore* store, PendingEventRequest* record) {
    EventLockScope lock;
    if (store->count >= kCapacity) return false;
    store->items[store->count++] = record;
    return true;
}

void DeferredQueueStore::Remember(DeferredQueueStore* store, const RecentEntry& entry) {
    EventLockScope lock;
    // Key 0 marks a taken note in the ring, so it cannot be stored as a note.
    if (entry.key == 0 || !entry.owner.IsLive()) return;
    store->recent[store->recentWrite] = entry;
    // After index 95 the next note goes to index 0.
    store->recentWrite = (store->recentWrite + 1) % kCapacity;
}

uint32_t DeferredQueueStore::CountMatching(DeferredQueueStore* store, uint64_t key, uint8_t kind,
                                           WorldEntity* entity, uint64_t round) {
    if (DeferredQueueEnabled == 0) return 0;
    EventLockScope lock;
    if (store->count == 0) return 0;
    uint32_t matching = 0;
    for (int32_t i = 0; i < store->count; ++i) {
        PendingEventRequest* record = store->items[i];
        // The helpers cast by kind, so the kind has to match before either runs. Instance steps
        // have no helper and count 0.
        if (record->kind != kind) continue;
        if (kind == PendingEventRequest::kRaise && entity != nullptr &&
            MatchesRaise(record, key, entity, round))
            ++matching;
        if (kind == PendingEventRequest::kStart && MatchesStart(record, key, entity, round)) ++matching;
    }
    return matching;
}

uint64_t GetDeferredQueueRound() {
    return g_round.load(std::memory_order_relaxed);
}

void AdvanceDeferredQueueRound() {
    g_round.fetch_add(1, std::memory_order_relaxed);
}

void ResetDeferredQueueStoreForTests() {
    EventLockScope lock;
    for (int32_t i = 0; i < g_store.count; ++i) {
        PendingEventRequest* record = g_store.items[i];
        if (record->kind == PendingEventRequest::kRaise) {
            auto* raise = static_cast<PendingRaise*>(record);
            // The records' destructors leave completions alone, so they are released here before
            // Destroy.
            EventCompletion::Release(raise->completion);
            raise->completion = nullptr;
        } else if (record->kind == PendingEventRequest::kInstanceStep) {
            auto* step = static_cast<PendingInstanceStep*>(record);
            EventCompletion::Release(step->completion);
            step->completion = nullptr;
        } else if (record->kind == PendingEventRequest::kStart) {
            auto* start = static_cast<PendingStart*>(record);
            EventCompletion::Release(start->request.context);
            start->request.context = nullptr;
        }
        record->Destroy();
    }
    // Also clears busy and the ring. The flushed counts live elsewhere and keep their values.
    DeferredQueueStore::Construct(&g_store);
    g_round.store(0, std::memory_order_relaxed);
    DeferredQueueEnabled = 1;
}
