#pragma once

// The entity types' per-frame steps that phase 1 of the frame runs: the timed effect records,
// the registered state runners, the queued entity destroys and the follower lists.

#include <cstdint>

#include "engine/world/entity.h"
#include "options/frame_state.h"

// The effect a due timed entry raises, and the keys its value and data go under.
constexpr uint64_t kTimedEffectName = 0x4b1e84fb0b3138b4;
constexpr uint64_t kTimedEffectValueKey = 0x8a6145ed11802021;
constexpr uint64_t kTimedEffectDataKey = 0xb098b9b48f931c01;

struct TimedEffectEntry {
    GameTime due;
    float weight;  // below 0: the entry is idle
    int32_t value;
    uint64_t data;
};

struct TimedEffectRecord {
    static constexpr int32_t kEntryCount = 4;

    TimedEffectEntry entries[kEntryCount];
    int32_t ownUpdates;  // the record's own update, run last
};
TimedEffectRecord* GetTimedEffectRecord();
// Raises the effect of every entry that is due by the game clock, then clears the entry.
void UpdateTimedEffectRecords(TimedEffectRecord* record);

// A registered runner: its sync, then its per-frame operation, on its object.
struct RegisteredRunner {
    void (*sync)(void* object);
    void (*frameStep)(void* object);
    void* object;
};
struct RegisteredRunnerList {
    static constexpr int32_t kCapacity = 32;

    RegisteredRunner entries[kCapacity];
    int32_t count;
};
RegisteredRunnerList* GetRegisteredRunnerList();
void SyncRegisteredRunners(RegisteredRunnerList* list);

// Queues an entity for destruction at the next flush; false when the 64-handle ring is full.
bool QueueEntityDestroy(const EntityHandle& handle);
// Destroys the live entities of the queued handles, oldest first, and empties the ring.
void FlushQueuedEntityDestroys();

// Two queues of follower handles, trimmed each frame down to FollowerListLimit entries each.
struct FollowerQueues {
    static constexpr int32_t kQueueCount = 2;
    static constexpr int32_t kCapacity = 64;

    EntityHandle handles[kQueueCount][kCapacity];
    int32_t counts[kQueueCount];
};
extern int32_t FollowerListLimit;
extern uint8_t FollowerListDebug;
FollowerQueues* GetFollowerQueues();
// Destroys the live entities taken from the front of each queue until it holds the limit.
void TrimFollowerLists();

// The records, list, ring and queues back to their start values.
void ResetEntityFrameStepsForTests();
