/*
 * Fills a caller's state record from one process-wide atomic switch.
 */
#include "engine/render/engine_state.h"

#include <atomic>
#include <cstring>

namespace {
std::atomic<bool> g_multiBuffered{false};
}  // namespace

namespace EngineState {

void Init(RenderStateRecord* record) {
    std::memset(record, 0, sizeof(*record));
}

// Sets the bit but does not clear it, so a record being reused needs Init first.
bool Query(RenderStateRecord* record) {
    if (g_multiBuffered.load(std::memory_order_relaxed)) record->flags |= RenderStateRecord::kMultiBuffered;
    return true;
}

void SetMultiBuffered(bool on) {
    g_multiBuffered.store(on, std::memory_order_relaxed);
}

}  // namespace EngineState
