#include "entities/base/world_walk_hook.h"

#include <atomic>

namespace {
// Read on every walk, so the walker is a lock-free link.
std::atomic<WorldPoolWalker> g_walker{nullptr};
}  // namespace

bool SetWorldPoolWalker(WorldPoolWalker walker) {
    g_walker.store(walker, std::memory_order_release);
    return true;
}

WorldPoolWalker GetWorldPoolWalker() {
    return g_walker.load(std::memory_order_acquire);
}

uint32_t WalkWorldPool(WorldEntityVisit visit, void* context, std::source_location loc) {
    const WorldPoolWalker walker = GetWorldPoolWalker();
    return walker != nullptr ? walker(visit, context, loc) : 0;
}
