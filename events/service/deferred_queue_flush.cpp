// The deferred queue's push of start requests, its ring of recent notes and its flush: once a
// frame, every waiting record is run outside the lock, the notes of earlier passes become
// auxiliary spawns, and the family-B frame heap goes back when nothing is left in it.

#include <cinttypes>
#include <vector>

#include "engine/core/log.h"
#include "engine/memory/memory.h"
#include "engine/memory/memory_region.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/participant_lookup.h"
#include "events/response_handling.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "events/sorted_key_vector.h"
#include "options/frame_state.h"

uint8_t DeferredQueueHeapStatistics = 0;

namespace {

constexpr int32_t kStatisticsRegion = 43;
constexpr double kSizeFactor = 1.0 / 1024.0;  // kilobytes

// Indexed by record kind, 0 to 2, and atomic because FlushedCount and ResetFlushedCounts touch
// them without taking the event lock.
std::atomic<uint64_t> g_flushed[3];
const PendingEventRequest* g_current = nullptr;
// Raised in ReportHeap alone, so the peak covers just the flushes that ran with the statistics
// switch set.
uint64_t g_peakHeapUse = 0;

// Null for a null entity or one without a handler. The cast is not checked at run time: whatever
// GetFamilyBEntity returns here must be a FamilyBEntity.
FamilyBEntity* ParticipantOf(WorldEntity* entity) {
    return entity != nullptr ? static_cast<FamilyBEntity*>(entity->GetFamilyBEntity()) : nullptr;
}

// Hands the start to the participant if the owner still resolves and still has one; otherwise the
// completion is signalled as not handled. The owner is looked up now because it can have changed
// while the record waited.
void RunStart(PendingStart* record) {
    WorldEntity* owner = record->owner.ResolveAndTouch();
    FamilyBEntity* participant = ParticipantOf(owner);
    EventCompletion* completion = record->request.context;
    if (participant != nullptr && record->kind == PendingEventRequest::kStart) {
        participant->EnqueueResponse(record->request, &record->slot);
        // The slot goes idle before Destroy, because ~PendingStart cancels a slot that is still
        // armed. Clearing completion leaves the outcome to the participant, which received it in
        // the request.
        EngineRequestSlot::SetIdle(&record->slot, true);
        completion = nullptr;
    }
    record->request.context = nullptr;
    // Key and completion are taken out first: Destroy gives the record's memory back, and the
    // signal comes after that.
    const uint64_t key = record->request.key;
    record->Destroy();
    EventCompletion::Signal(completion, key, false);
}

void RunRecord(PendingEventRequest* record) {
    g_current = record;
    // The guard keeps the index inside the three counters: kind 2 counts in slot 2, while kUnset
    // (255) counts in slot 0.
    ++g_flushed[record->kind <= 2 ? record->kind : 0];
    switch (record->kind) {
        case PendingEventRequest::kStart:
            RunStart(static_cast<PendingStart*>(record));
            break;
        case PendingEventRequest::kRaise: {
            auto* raise = static_cast<PendingRaise*>(record);
            if (raise->values != nullptr) {
                EventService::HandleImmediately(EventService::Get(), raise->eventKey, raise->values,
                                                raise->instance, raise->completion, raise->flag);
                // HandleImmediately received the completion, so the field is cleared and the
                // signal below finds null. A raise without values skips this and has its
                // completion told not handled.
                raise->completion = nullptr;
            }
            EventCompletion::Signal(raise->completion, raise->eventKey, false);
            raise->completion = nullptr;
            record->Destroy();
            break;
        }
        case PendingEventRequest::kInstanceStep: {
            auto* step = static_cast<PendingInstanceStep*>(record);
            EventService::RedirectToRole(EventService::Get(), &step->instance,
                                         static_cast<const ResponseRecord*>(step->record), step->values,
                                         step->flag != 0, step->completion);
            step->completion = nullptr;
            record->Destroy();
            break;
        }
        default:
            record->Destroy();
            break;
    }
    g_current = nullptr;
}

// The notes of earlier passes, oldest first; each taken note's key is cleared.
std::vector<RecentEntry> TakeRecentNotes(DeferredQueueStore* store, uint64_t pass) {
    std::vector<RecentEntry> taken;
    EventLockScope lock;
    while (store->readIndex != store->recentWrite) {
        RecentEntry& entry = store->recent[store->readIndex];
        // A note made in round 5 is left by the flush of round 5 (5 >= 5) and taken by that of
        // round 6. Stopping at the first such note is enough, because notes lie in the ring in the
        // order they were made.
        if (entry.passStamp >= pass) break;
        taken.push_back(entry);
        entry.key = 0;
        store->readIndex = (store->readIndex + 1) % DeferredQueueStore::kCapacity;
    }
    // Spawning runs after this lock is released, so busy is set here for a pass that had notes but
    // no records; it makes PushStart and NoteRecent refuse meanwhile.
    if (!taken.empty()) store->busy = 1;
    return taken;
}

void ReportHeap(Allocator* heap) {
    const uint64_t used = heap->BytesInUse();
    g_peakHeapUse = used > g_peakHeapUse ? used : g_peakHeapUse;
    LogToChannel(2, "family-B frame heap: %.1f used, %.1f peak, region %.1f",
                 static_cast<double>(used) * kSizeFactor, static_cast<double>(g_peakHeapUse) * kSizeFactor,
                 static_cast<double>(GetMemoryRegionSize(kStatisticsRegion)) * kSizeFactor);
}

}  // namespace

bool DeferredQueueStore::PushStart(FamilyBEntity* participant, const StartRequest& request) {
    DeferredQueueStore* store = GetDeferredQueueStore();
    if (store->busy != 0) return false;
    const uint64_t pass = GetDeferredQueueRound();
    WorldEntity* owner = participant->owner.Resolve();
    // An owner that no longer resolves matches nothing here. The round takes part in the match,
    // which lets the same key queue again after the next flush.
    if (CountMatching(store, request.key, PendingEventRequest::kStart, owner, pass) != 0) return false;
    PendingStart* record = nullptr;
    {
        // Flush tests the live blocks and resets the heap under this same lock, so no reset can
        // fall in the middle of making the record.
        EventLockScope lock;
        record = PendingStart::Create();
    }
    if (record == nullptr) return false;
    record->stamp = pass;
    record->request.key = request.key;
    record->request.detailKey = request.detailKey;
    record->request.target = request.target;
    EventInstanceHandle::Assign(&record->request.instance, request.instance);
    record->request.values = request.values;
    record->request.context = request.context;
    record->request.priority = request.priority;
    record->request.payload = request.payload;
    record->request.targetSlot = request.targetSlot;
    record->request.immediate = request.immediate;
    record->request.mode = request.mode;
    record->request.extra = request.extra;
    record->owner = participant->owner;
    record->slot.target = participant->owner;
    record->targetValid = request.target.IsLive() ? 1 : 0;
    if (request.values != nullptr && LockedKeyVector::Size(request.values) != 0) {
        PendingEventRequest::DetachValues(&record->request.values);
        // DetachValues leaves the pointer as it was when the copy fails, so comparing pointers
        // tells whether the record owns its values. Without a copy the start waits with null
        // values, since the caller's may be gone by the flush.
        record->ownsValues = record->request.values != request.values ? 1 : 0;
        if (record->ownsValues == 0) record->request.values = nullptr;
    }
    bool armed = false;
    if (request.targetSlot != -1) {
        if (record->slot.IsArmed()) EngineRequestSlot::Cancel(&record->slot);
        EngineRequestSlot::Arm(&record->slot, request.target, static_cast<uint32_t>(request.targetSlot));
        armed = true;
    }
    if (!Push(store, record)) {
        // A full store keeps nothing: the record and its copy go back at once.
        record->request.context = nullptr;
        record->Destroy();
    }
    return armed;
}

void DeferredQueueStore::NoteRecent(FamilyBEntity* participant, uint64_t key) {
    DeferredQueueStore* store = GetDeferredQueueStore();
    EventLockScope lock;
    // Tested under the lock that is held wherever a flush sets or clears busy. Remember takes the
    // lock again, which works because it is recursive.
    if (store->busy != 0) return;
    Remember(store, {participant->owner, GetDeferredQueueRound(), key});
}

void DeferredQueueStore::Flush(DeferredQueueStore* store) {
    PendingEventRequest* copied[kCapacity];
    int32_t count = 0;
    {
        EventLockScope lock;
        count = store->count;
        for (int32_t i = 0; i < count; ++i) copied[i] = store->items[i];
        // Emptying the store before running anything lets records pushed meanwhile start at index
        // 0 and wait for the next flush. Push itself does not test busy, so it still accepts them.
        store->count = 0;
        if (count != 0) store->busy = 1;
    }
    for (int32_t i = 0; i < count; ++i) RunRecord(copied[i]);
    const uint64_t pass = GetDeferredQueueRound();
    for (const RecentEntry& entry : TakeRecentNotes(store, pass)) {
        if (FamilyBEntity* participant = ParticipantOf(entry.owner.Resolve()))
            participant->SpawnFromRecentKey(entry.key);
    }
    EventLockScope lock;
    const FrameState* frame = GetFrameState();
    const bool keep = frame != nullptr && frame->time == 0;
    const int32_t heapId = kPendingRequestHeap;
    if (Allocator* heap = HeapRegistry::Get(&heapId)) {
        if (DeferredQueueHeapStatistics != 0) ReportHeap(heap);
        // Records pushed (or being made) while this flush ran still live in the heap: it goes
        // back only when no record holds a block of it.
        if (PendingEventRequest::LiveBlocks() == 0 && !keep) heap->Reset();
    }
    // Advancing the round makes this pass's notes old enough for the next flush; clearing busy
    // under the same lock reopens the store together with the new round.
    AdvanceDeferredQueueRound();
    store->busy = 0;
}

void DeferredQueueStore::FlushGlobal() {
    Flush(GetDeferredQueueStore());
}

WorldEntity* PendingEventRequest::GetSubject(const PendingEventRequest* record) {
    if (record->kind == kRaise) {
        const auto* raise = static_cast<const PendingRaise*>(record);
        return raise->values != nullptr ? LockedKeyVector::GetRoleEntity(0, raise->values) : nullptr;
    }
    if (record->kind == kInstanceStep) {
        const auto* step = static_cast<const PendingInstanceStep*>(record);
        return step->instance.IsLive() ? EventInstance::GetOwner(step->instance.id) : nullptr;
    }
    return nullptr;
}

uint64_t DeferredQueueStore::FlushedCount(uint8_t kind) {
    return kind <= 2 ? g_flushed[kind].load(std::memory_order_relaxed) : 0;
}

void DeferredQueueStore::ResetFlushedCounts() {
    for (std::atomic<uint64_t>& count : g_flushed) count.store(0, std::memory_order_relaxed);
}
