/*
 * Pairs each signal with its emitter in one table entry, so an index below Count() yields both
 * together. Get hands out copies, which stay usable after Clear.
 */
#include "engine/actors/signal_board.h"

#include "engine/sync/locked_table.h"

namespace {

struct PostedSignal {
    WorldSignalRecord record;
    EntityHandle emitter;
};

LockedTable<PostedSignal, SignalBoard::kCapacity> g_signals;

}  // namespace

namespace SignalBoard {

bool Post(const WorldSignalRecord& record, const EntityHandle& emitter) {
    return g_signals.Add(PostedSignal{record, emitter});
}

int32_t Count() {
    return g_signals.Count();
}

bool Get(int32_t index, WorldSignalRecord* out, EntityHandle* emitter) {
    PostedSignal signal;
    if (!g_signals.At(index, &signal)) return false;
    *out = signal.record;
    // A caller that needs only the signal may pass null here; `out` has no such check.
    if (emitter != nullptr) *emitter = signal.emitter;
    return true;
}

void Clear() {
    g_signals.Clear();
}

}  // namespace SignalBoard
