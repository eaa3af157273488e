#pragma once

// The world-wide knowledge tables kept beside the world entity manager: the time since two
// entities last met, the per-actor record halves and the global event memory.

#include <cstdint>

#include "engine/sync/sync.h"
#include "engine/world/entity.h"

struct PairTimeRow {
    EntityHandle a;
    EntityHandle b;
    int64_t stamp;
};

struct PairTimeTable {
    static constexpr uint32_t kRowCount = 96;

    RwLock lock;
    PairTimeRow rows[kRowCount];
    uint64_t key;
    int32_t count;
    int32_t index;
    int32_t counters[2];

    // index -1 and both counters 0; the rows stay as they are.
    static void Reset(PairTimeTable* table);
};

struct ActorRecordBlock {
    int64_t stamps[32];
};

struct ActorRecordHalf {
    int32_t index;
    ActorRecordBlock blocks[8];
};

struct ActorRecordTable {
    ActorRecordHalf halves[2];

    // Unless the engine's mode byte is set, both halves become empty: index -1 and every
    // stamp the never-time.
    static void Reset(ActorRecordTable* table);
};

namespace EventMemoryGlobals {

// Clears the 16-byte global and sets the global event time to the never-time.
void Reset();
const uint8_t* Block();  // the 16-byte global
int64_t EventTime();
void SetEventTime(int64_t time);

}  // namespace EventMemoryGlobals
