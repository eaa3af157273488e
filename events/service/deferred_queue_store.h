#pragma once

// The deferred queue store: up to 96 pending requests waiting for the once-per-frame flush,
// and a ring of the 96 latest keyed notes per owner. Its changes are made under the event
// service's global recursive lock.

#include <cstdint>

#include "engine/world/entity.h"

class FamilyBEntity;
class PendingEventRequest;
struct StartRequest;

struct RecentEntry {
    EntityHandle owner;
    uint64_t passStamp;
    uint64_t key;
};

struct DeferredQueueStore {
    static constexpr int32_t kCapacity = 96;

    PendingEventRequest* items[kCapacity];
    RecentEntry recent[kCapacity];
    int32_t count;
    uint32_t readIndex;
    uint32_t recentWrite;
    uint8_t busy;

    static void Construct(DeferredQueueStore* store);
    // False (the caller keeps the record) when 96 records wait already.
    static bool Push(DeferredQueueStore* store, PendingEventRequest* record);
    // Notes the entry when its key is set and its owner resolves; the oldest note gives way.
    static void Remember(DeferredQueueStore* store, const RecentEntry& entry);
    // The waiting records of the kind for the key in the round: for kind 1, those whose role-0
    // entity is the given one (which must be set); for kind 0, those the entity's participant
    // asked for. None while the queue is off or empty.
    static uint32_t CountMatching(DeferredQueueStore* store, uint64_t key, uint8_t kind, WorldEntity* entity,
                                  uint64_t round);

    // Queues the participant's start request for the next flush (its values copied); false
    // when the store is busy or the same start waits already in this pass, and when no slot
    // was armed for it (its target slot is -1).
    static bool PushStart(FamilyBEntity* participant, const StartRequest& request);
    // Notes the key for the participant's owner, to become its auxiliary after this pass.
    static void NoteRecent(FamilyBEntity* participant, uint64_t key);
    // Runs every waiting record (starts to their participants, raises to the response
    // handling, instance steps to the redirect), turns the notes of earlier passes into
    // auxiliary spawns, then advances the pass; the family-B frame heap goes back when
    // nothing waits in it.
    static void Flush(DeferredQueueStore* store);
    static void FlushGlobal();
    // Records of the kind run by flushes since the counts were reset.
    static uint64_t FlushedCount(uint8_t kind);
    static void ResetFlushedCounts();
};

DeferredQueueStore* GetDeferredQueueStore();
// The developer switch that logs the family-B frame heap's use at each flush.
extern uint8_t DeferredQueueHeapStatistics;
// The queue-enabled switch; while it is clear, nothing counts as pending.
extern uint8_t DeferredQueueEnabled;
// The queue's round: the flush advances it once per pass.
uint64_t GetDeferredQueueRound();
void AdvanceDeferredQueueRound();
// Destroys every waiting record (their completions released unsignalled) and empties the
// store, so a test starts clean.
void ResetDeferredQueueStoreForTests();
