/*
 * Holds the session kind in a relaxed atomic, which orders no other memory accesses.
 */
#include "engine/platform/session_kind.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_kind{0};
}  // namespace

int32_t Session::GetKind() {
    return g_kind.load(std::memory_order_relaxed);
}

void Session::SetKind(int32_t kind) {
    g_kind.store(kind, std::memory_order_relaxed);
}
