/*
 * Resets, saves and restores the world-wide knowledge tables, answers how long ago two entities
 * met, and holds the global event memory. Both stream readers parse into local copies and commit
 * them only when the whole part was read, so a short stream leaves the table as it was. Entities
 * travel as script ids, turned back into handles by the caller's resolver. The pair table guards
 * its streaming and lookups with its own lock, while the actor records and the event memory take
 * none here.
 */
#include "knowledge/knowledge_tables.h"

#include <cstring>

#include "engine/core/game_time.h"
#include "engine/world/entity_state.h"

void PairTimeTable::Reset(PairTimeTable* table) {
    table->index = -1;
    table->counters[0] = 0;
    table->counters[1] = 0;
}

void ActorRecordTable::Reset(ActorRecordTable* table) {
    if (EngineModeFlag != 0) return;
    for (ActorRecordHalf& half : table->halves) {
        half.index = -1;
        for (ActorRecordBlock& block : half.blocks) {
            for (int64_t& stamp : block.stamps) stamp = kNeverTime;
        }
    }
}

namespace {

// Gives 0 for a handle that no longer resolves; ReadStream turns 0 back into the empty handle
// without asking the resolver.
uint64_t ScriptIdOf(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr ? entity->scriptId : 0;
}

}  // namespace

void PairTimeTable::WriteStream(PairTimeTable* table, StreamWriter* out) {
    // One shared hold spans the header and all rows, so the stream shows a single state of the
    // table.
    table->lock.LockShared();
    // The order and widths here are the format and must match ReadStream and kStreamSize: 24 bytes
    // of header plus 96 rows of 24 make 2328.
    out->PutValue(table->key);
    out->PutValue(table->count);
    out->PutValue(table->index);
    out->PutValue(table->counters);
    for (const PairTimeRow& row : table->rows) {
        out->PutValue(ScriptIdOf(row.a));
        out->PutValue(ScriptIdOf(row.b));
        out->PutValue(row.stamp);
    }
    table->lock.UnlockShared();
}

bool PairTimeTable::ReadStream(PairTimeTable* table, StreamReader* in, ScriptIdResolver resolve,
                               void* context) {
    uint64_t key = 0;
    int32_t count = 0;
    int32_t index = 0;
    int32_t counters[2] = {};
    in->TakeValue(&key);
    in->TakeValue(&count);
    in->TakeValue(&index);
    in->TakeValue(&counters);
    PairTimeRow rows[kRowCount];
    for (PairTimeRow& row : rows) {
        uint64_t a = 0;
        uint64_t b = 0;
        in->TakeValue(&a);
        in->TakeValue(&b);
        in->TakeValue(&row.stamp);
        // Resolving happens before the exclusive lock is taken, so the resolver never runs under
        // it.
        row.a = a != 0 ? resolve(a, context) : EntityHandle{};
        row.b = b != 0 ? resolve(b, context) : EntityHandle{};
    }
    if (!in->ok) return false;
    table->lock.LockExclusive();
    table->key = key;
    table->count = count;
    table->index = index;
    table->counters[0] = counters[0];
    table->counters[1] = counters[1];
    std::memcpy(table->rows, rows, sizeof(rows));
    table->lock.UnlockExclusive();
    return true;
}

void ActorRecordTable::WriteStream(const ActorRecordTable* table, StreamWriter* out) {
    for (const ActorRecordHalf& half : table->halves) {
        out->PutValue(half.index);
        // Written as one piece: 8 blocks of 32 eight-byte stamps, 2048 bytes for each half.
        out->PutValue(half.blocks);
    }
}

bool ActorRecordTable::ReadStream(ActorRecordTable* table, StreamReader* in) {
    ActorRecordHalf halves[2];
    for (ActorRecordHalf& half : halves) {
        in->TakeValue(&half.index);
        in->TakeValue(&half.blocks);
    }
    if (!in->ok) return false;
    for (int32_t i = 0; i < 2; ++i) table->halves[i] = halves[i];
    return true;
}

namespace EventMemoryGlobals {
namespace {
uint8_t block[16];
int64_t eventTime = kNeverTime;
}  // namespace

void Reset() {
    std::memset(block, 0, sizeof(block));
    eventTime = kNeverTime;
}

const uint8_t* Block() {
    return block;
}
int64_t EventTime() {
    return eventTime;
}
void SetEventTime(int64_t time) {
    eventTime = time;
}

}  // namespace EventMemoryGlobals

GameTime PairTimeTable::TimeSince(PairTimeTable* table, const EntityHandle& a, const EntityHandle& b,
                                  GameTime now) {
    if (table == nullptr) return now - kNeverTime;
    RwSharedHold hold(&table->lock);
    for (const PairTimeRow& row : table->rows) {
        // The first matching row decides. With a row {B, A, 400}, asking for A and B at 1000 gives
        // 600.
        if ((row.a == a && row.b == b) || (row.a == b && row.b == a)) return now - row.stamp;
    }
    return now - kNeverTime;
}
