#pragma once

// The world-wide knowledge tables kept beside the world entity manager: the time since two
// entities last met, the per-actor record halves and the global event memory.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/data/stream_cursor.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"

// Turns an entity's script-visible id back into a handle when a stream is read; the empty
// handle for an id no live entity has.
using ScriptIdResolver = EntityHandle (*)(uint64_t scriptId, void* context);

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
    // now minus the stamp of the row naming a and b (in either order); long ago without one.
    static GameTime TimeSince(PairTimeTable* table, const EntityHandle& a, const EntityHandle& b,
                              GameTime now);

    // The state-stream part: the key, count, index, counters and every row, the row's two
    // entities by script id. Written under the lock shared; a read applies the whole part
    // under the lock exclusive, or nothing when the part is cut short.
    static constexpr size_t kStreamSize = 8 + 4 + 4 + 8 + kRowCount * 24;
    static void WriteStream(PairTimeTable* table, StreamWriter* out);
    static bool ReadStream(PairTimeTable* table, StreamReader* in, ScriptIdResolver resolve, void* context);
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

    // The state-stream part: both halves whole. A read applies nothing when it is cut short.
    static constexpr size_t kStreamSize = (sizeof(int32_t) + sizeof(ActorRecordHalf::blocks)) * 2;
    static void WriteStream(const ActorRecordTable* table, StreamWriter* out);
    static bool ReadStream(ActorRecordTable* table, StreamReader* in);
};

namespace EventMemoryGlobals {

// Clears the 16-byte global and sets the global event time to the never-time.
void Reset();
const uint8_t* Block();  // the 16-byte global
int64_t EventTime();
void SetEventTime(int64_t time);

}  // namespace EventMemoryGlobals
