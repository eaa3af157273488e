#include "engine/actors/signal_board.h"

#include <mutex>

namespace {

struct PostedSignal {
    WorldSignalRecord record;
    EntityHandle emitter;
};

std::mutex g_lock;
PostedSignal g_signals[SignalBoard::kCapacity];
int32_t g_count = 0;

}  // namespace

namespace SignalBoard {

bool Post(const WorldSignalRecord& record, const EntityHandle& emitter) {
    const std::lock_guard<std::mutex> hold(g_lock);
    if (g_count == kCapacity) return false;
    g_signals[g_count++] = PostedSignal{record, emitter};
    return true;
}

int32_t Count() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_count;
}

bool Get(int32_t index, WorldSignalRecord* out, EntityHandle* emitter) {
    const std::lock_guard<std::mutex> hold(g_lock);
    if (index < 0 || index >= g_count) return false;
    *out = g_signals[index].record;
    if (emitter != nullptr) *emitter = g_signals[index].emitter;
    return true;
}

void Clear() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_count = 0;
}

}  // namespace SignalBoard
