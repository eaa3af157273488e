/*
 * Holds one process-wide number in a relaxed atomic: reads are never torn, but they order no other
 * memory.
 */
#include "engine/core/session_kind.h"

#include <atomic>

namespace {

std::atomic<int32_t> g_kind{0};

}  // namespace

int32_t SessionKind::Get() {
    return g_kind.load(std::memory_order_relaxed);
}

void SessionKind::Set(int32_t kind) {
    g_kind.store(kind, std::memory_order_relaxed);
}
