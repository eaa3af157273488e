/*
 * Keeps four separate pieces of global state that other code fills through the getters or
 * QueueEntityDestroy, and works them off when the matching step is called. Queued and follower
 * handles are resolved only at the moment of destruction, so an entity that has gone in the
 * meantime is passed over.
 */
#include "entities/entity_frame_steps.h"

#include <algorithm>
#include <mutex>

#include "engine/core/game_time.h"
#include "engine/core/log.h"
#include "engine/effects/effects.h"
#include "engine/world/world.h"

int32_t FollowerListLimit = FollowerQueues::kCapacity;
uint8_t FollowerListDebug = 0;

namespace {

constexpr int32_t kDestroyRingCapacity = 64;
constexpr int32_t kDebugLogLevel = 2;

// Entries start idle, so nothing is raised until a step arms one.
TimedEffectRecord IdleTimedEffects() {
    TimedEffectRecord record = {};
    // Zeroed entries would count as armed, because weight 0 passes the test in
    // UpdateTimedEffectRecords; idle needs a negative weight.
    for (TimedEffectEntry& entry : record.entries) entry = {kNeverTime, -1.0f, 0, 0};
    return record;
}

TimedEffectRecord g_timedEffects = IdleTimedEffects();
RegisteredRunnerList g_runners = {};
FollowerQueues g_followers = {};

struct DestroyRing {
    EntityHandle handles[kDestroyRingCapacity];
    int32_t head;
    int32_t count;
};
DestroyRing* g_destroyRing = nullptr;

DestroyRing* Ring() {
    // Set up on first use: queues and flushes may come before the first frame.
    static std::once_flag once;
    static DestroyRing ring;
    std::call_once(once, [] {
        ring = {};
        g_destroyRing = &ring;
    });
    return g_destroyRing;
}

void DestroyIfLive(const EntityHandle& handle) {
    WorldEntity* entity = handle.ResolveAndTouch();
    if (entity != nullptr) Entity::Destroy(entity);
}

void RaiseTimedEffect(const TimedEffectEntry& entry) {
    RaisedEffect effect = {};
    effect.name = kTimedEffectName;
    // Without a player the effect is still raised, with no source or position filled in.
    if (WorldEntity* player = GetPlayerCharacter()) {
        effect.source = player->GetHandle();
        effect.position = player->transform.position;
    }
    effect.valueKey = kTimedEffectValueKey;
    effect.value = entry.value;
    effect.dataKey = kTimedEffectDataKey;
    effect.data = entry.data;
    EngineEffects::Raise(effect);
}

void TrimQueue(int32_t queue, int32_t limit) {
    int32_t& count = g_followers.counts[queue];
    // With a limit of 10 and a count of 13, taken is 3: the front three go and ten stay. A
    // negative limit works as 0 and empties the queue.
    const int32_t taken = std::max(0, count - std::max(0, limit));
    EntityHandle* handles = g_followers.handles[queue];
    for (int32_t i = 0; i < taken; ++i) DestroyIfLive(handles[i]);
    // count is a reference read again after the destroys, so a handle appended during them is
    // moved along too.
    std::copy(handles + taken, handles + count, handles);
    count -= taken;
}

}  // namespace

TimedEffectRecord* GetTimedEffectRecord() {
    return &g_timedEffects;
}

void UpdateTimedEffectRecords(TimedEffectRecord* record) {
    const FrameState* clock = GetFrameState();
    for (TimedEffectEntry& entry : record->entries) {
        // The negated comparison also treats a NaN weight as idle. Without a clock, armed entries
        // simply wait.
        if (!(entry.weight >= 0.0f) || clock == nullptr || clock->time < entry.due) continue;
        RaiseTimedEffect(entry);
        entry.due = kNeverTime;
        entry.weight = -1.0f;
    }
    record->ownUpdates++;
}

RegisteredRunnerList* GetRegisteredRunnerList() {
    return &g_runners;
}

void SyncRegisteredRunners(RegisteredRunnerList* list) {
    // The count is read on each turn, so a runner appended by a callback runs in this same pass.
    for (int32_t i = 0; i < list->count; ++i) {
        RegisteredRunner& runner = list->entries[i];
        if (runner.sync != nullptr) runner.sync(runner.object);
        if (runner.frameStep != nullptr) runner.frameStep(runner.object);
    }
}

bool QueueEntityDestroy(const EntityHandle& handle) {
    DestroyRing* ring = Ring();
    if (ring->count == kDestroyRingCapacity) return false;
    // The free slot is head plus count, wrapped: head 62 and count 3 give 65 % 64, slot 1.
    ring->handles[(ring->head + ring->count) % kDestroyRingCapacity] = handle;
    ring->count++;
    return true;
}

void FlushQueuedEntityDestroys() {
    DestroyRing* ring = Ring();
    while (ring->count > 0) {
        // The handle is copied out and the ring advanced before the destroy. A destroy that queues
        // another entity then finds the ring consistent, and this loop takes that entity as well.
        const EntityHandle handle = ring->handles[ring->head];
        ring->head = (ring->head + 1) % kDestroyRingCapacity;
        ring->count--;
        DestroyIfLive(handle);
    }
}

FollowerQueues* GetFollowerQueues() {
    return &g_followers;
}

void TrimFollowerLists() {
    if (FollowerListDebug != 0) {
        Log::Begin(kDebugLogLevel);
        Log::Printf("follower lists (limit %d)", FollowerListLimit);
        for (int32_t queue = 0; queue < FollowerQueues::kQueueCount; ++queue) {
            Log::Begin(kDebugLogLevel);
            Log::Printf("  queue %d: %d", queue, g_followers.counts[queue]);
        }
    }
    for (int32_t queue = 0; queue < FollowerQueues::kQueueCount; ++queue) TrimQueue(queue, FollowerListLimit);
}

void ResetEntityFrameStepsForTests() {
    g_timedEffects = IdleTimedEffects();
    g_runners = {};
    g_followers = {};
    FollowerListLimit = FollowerQueues::kCapacity;
    FollowerListDebug = 0;
    DestroyRing* ring = Ring();
    // Clearing head and count is enough, as slots outside the count are not read.
    ring->head = 0;
    ring->count = 0;
}
